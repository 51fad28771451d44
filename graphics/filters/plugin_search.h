// Where the filter plug-in module may come from. Only directories that the
// library, the application or the host chose are searched: never the current
// directory or PATH, so that a DLL planted there cannot run inside the host.
#pragma once

#include "foundation/fdynlibrary.h"

#include <string>
#include <vector>

namespace Malvor {
namespace Graphics {

// The fixed directories, in search order: this library's own directory, the
// application's directory, the system directory and the Windows directory.
std::vector<std::wstring> filterPluginDirectories();

// The full path of fileName in the first fixed directory that holds it;
// empty when there is none. Only the file's presence is looked at.
std::wstring findFilterPlugin(const std::wstring& fileName);

// Loads fileName into module from the first fixed directory that holds it,
// else from the directories the host added for DLLs (AddDllDirectory,
// SetDllDirectory). The module's own imports come from its directory, the
// application's, the host's and the system directory. Nothing of the module
// runs before this one load. False when it is nowhere or fails to load.
bool loadFilterPlugin(FDynLibrary& module, const std::wstring& fileName);

}  // namespace Graphics
}  // namespace Malvor
