#include "PrivateTemp.hpp"
