// The factory interfaces every back end implements (IFactory, IFactory2)
// and the back-end specific ones.
#pragma once

#include "graphics/interfaces/factory.h"
