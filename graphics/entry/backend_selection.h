// Maps a back-end name to a new factory.
#pragma once

#include "graphics/interfaces/factory.h"

namespace Malvor {
namespace Graphics {

// Makes a new factory of one back end and returns its IFactory2 part with
// one reference, or null.
using FactoryCreator = IFactory2* (*)();

// The creators behind the back-end names "DComp", "D2D", "GDI" and "GDI+".
struct BackendCreators {
  FactoryCreator dcomp;
  FactoryCreator d2d;
  FactoryCreator gdi;
  FactoryCreator gdiPlus;
};

// The process-wide creator table used by createFactoryByName. Internal: the
// tests install creators of their own through it.
BackendCreators& backendCreators();

// The name that "default" stands for.
extern const char* const kDefaultBackendName;

// A new factory for the exact, case-sensitive name ("DComp", "D2D", "GDI",
// "GDI+" or "default"), with one reference, or null for any other name.
IFactory2* createFactoryByName(const char* name);

}  // namespace Graphics
}  // namespace Malvor
