/*
 * Checks loading a Windows module by name, looking up its exports and unloading it with the
 * object's last reference. The system modules used here are named without a path, and failed loads
 * must leave an object that answers null for every export asked of it.
 */
#include "foundation/fdynlibrary.h"

#include <gtest/gtest.h>

using namespace Malvor;

namespace {

TEST(FDynLibrary, AppendsTheExtension) {
  IPtr<FDynLibrary> lib(new FDynLibrary(L"kernel32"));
  ASSERT_TRUE(lib->isLoaded());
  EXPECT_NE(lib->getModule(), nullptr);
  EXPECT_NE(lib->getProcAddress("GetTickCount"), nullptr);
  // An unknown export gives null and leaves the library loaded.
  EXPECT_EQ(lib->getProcAddress("NoSuchExportAnywhere"), nullptr);
  EXPECT_STREQ(lib->className(), "FDynLibrary");
}

TEST(FDynLibrary, AppendsTheExtensionEvenWhenPresent) {
  IPtr<FDynLibrary> twice(new FDynLibrary(L"kernel32.dll"));
  EXPECT_FALSE(twice->isLoaded());  // looks for kernel32.dll.dll
  EXPECT_EQ(twice->getProcAddress("GetTickCount"), nullptr);
  IPtr<FDynLibrary> asIs(new FDynLibrary(L"kernel32.dll", false));
  EXPECT_TRUE(asIs->isLoaded());
}

TEST(FDynLibrary, LoadLater) {
  IPtr<FDynLibrary> lib(new FDynLibrary());
  EXPECT_FALSE(lib->isLoaded());
  EXPECT_EQ(lib->getProcAddress("GetTickCount"), nullptr);
  // A failed load, or a null name, leaves the object empty, so a later load() can still succeed.
  EXPECT_FALSE(lib->load(L"drawlith_no_such_module", true));
  EXPECT_FALSE(lib->load(nullptr, true));
  EXPECT_TRUE(lib->load(L"user32", true));
  // Already loaded: the new name is not looked at.
  EXPECT_TRUE(lib->load(L"drawlith_no_such_module", true));
  EXPECT_NE(lib->getProcAddress("GetDC"), nullptr);
}

TEST(FDynLibrary, ReleaseFreesTheModule) {
  // A module nothing else holds: once the object goes, the module goes.
  ASSERT_EQ(GetModuleHandleW(L"cabinet.dll"), nullptr) << "the test needs a module not loaded yet";
  // Held by a raw pointer so that the test itself makes the final release() and sees it return 0.
  FDynLibrary* lib = new FDynLibrary(L"cabinet");
  ASSERT_TRUE(lib->isLoaded());
  EXPECT_NE(GetModuleHandleW(L"cabinet.dll"), nullptr);
  EXPECT_EQ(lib->release(), 0u);
  EXPECT_EQ(GetModuleHandleW(L"cabinet.dll"), nullptr);
}

}  // namespace
