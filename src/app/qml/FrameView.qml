import QtQuick
import Velmora.Native

// Shows the current page of a frame with the page type's own view.
Loader {
    id: view

    property Frame frame
    readonly property PageModel page: frame ? frame.content : null

    function show() {
        if (!page) {
            source = "";
            return;
        }
        setSource(Qt.resolvedUrl(page.pageType + ".qml"), { "page": page });
    }

    onPageChanged: show()
    Component.onCompleted: show()
    onStatusChanged: {
        if (status === Loader.Error && frame && page)
            frame.reportViewFailure(page.pageType);
    }
}
