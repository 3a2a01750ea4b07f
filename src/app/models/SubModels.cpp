// The looks, graphics and made-media parts read nothing of their own yet;
// their refresh is the shared one (FilmSubModel.cpp).
#include "app/models/SubModels.hpp"
