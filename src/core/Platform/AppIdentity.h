#pragma once

namespace Velmora::Platform {

// The application's reverse-DNS id (set by the build): the name of its desktop entry, metainfo and icon, its D-Bus
// name, and the desktop-entry hint of its notifications, so that the desktop ties them all to one program.
inline constexpr const char* ApplicationId = VELMORA_APP_ID;

} // namespace Velmora::Platform
