import QtQuick
import QtQuick.Controls

// A progress bar that tells assistive technology how far it is: the share done, as a percentage, in its node's
// description (the bar's node offers no value of its own); nothing while the progress is unknown.
ProgressBar {
    id: bar

    readonly property int percent: Math.round(position * 100)

    Accessible.description: visible && !indeterminate ? percent + " %" : ""
}
