// Every part listed in SubModels.hpp has a source file of its own.
#include "app/models/SubModels.hpp"
