// What the demo tells about the platform it runs on.
#pragma once

namespace DemoHost {

// Whether the program runs under Wine (ntdll then exports wine_get_version).
bool runsUnderWine();

// The features of the scene that Wine draws wrongly on the named back end
// ("DComp", "D2D", "GDI", "GDI+"), or null when it draws them all right.
const char* wineLimitations(const char* backEnd);

}  // namespace DemoHost
