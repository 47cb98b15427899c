import QtQuick
import QtQuick.Controls
import Velmora.Native

// A progress ring that assistive technology hears of: it is named, and it is there exactly while it spins.
BusyIndicator {
    visible: running
    Accessible.role: Accessible.Indicator
    Accessible.name: Strings.get("LoadingName")
    Accessible.description: running ? Strings.get("LoadingName") : ""
}
