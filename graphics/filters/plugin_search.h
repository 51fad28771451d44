// Where the filter plug-in module may come from. Only directories that the
// library, the application or the host chose are searched: never the current
// directory or PATH, so that a DLL planted there cannot run inside the host.
#pragma once

#include <string>
#include <vector>

namespace Malvor {
namespace Graphics {

// The fixed directories, in search order: this library's own directory, the
// application's directory, the system directory and the Windows directory.
std::vector<std::wstring> filterPluginDirectories();

// The full path of fileName in the first fixed directory that holds it,
// else in the directories the host added for DLLs (AddDllDirectory,
// SetDllDirectory); empty when there is none.
std::wstring findFilterPlugin(const std::wstring& fileName);

}  // namespace Graphics
}  // namespace Malvor
