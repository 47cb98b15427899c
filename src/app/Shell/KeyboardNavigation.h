#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;

class QJSEngine;
class QQmlEngine;

namespace Velmora::Shell {

// The keys every view shares, for the window it watches:
// - Enter activates the focused button as Space does (a dialog opens with its default button focused, so Enter
//   presses that one);
// - a list is one stop of the Tab chain: Up/Down (Left/Right across), Home/End and PageUp/PageDown move its current
//   row, Enter and Space activate that row;
// - the focused control, or a list's current row, is scrolled into view in every flickable around it.
// It also tells the views whether the keyboard is in use, so that the focus mark shows for keys and not for taps,
// and when the focused control goes (hidden, disabled or removed) it gives the focus to a visible one nearby, so
// that the keyboard is never left on nothing.
class KeyboardNavigation : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Keyboard)
    QML_SINGLETON
    Q_PROPERTY(bool keyboardActive READ KeyboardActive NOTIFY KeyboardActiveChanged)
public:
    static KeyboardNavigation& Instance();
    // The views' singleton: the application's one instance, which no engine may delete.
    static KeyboardNavigation* create(QQmlEngine*, QJSEngine*);
    // No default: the views' singleton is the application's one instance (create), which Qt would otherwise
    // make anew for each engine.
    explicit KeyboardNavigation(QObject* parent);

    Q_INVOKABLE void watch(QQuickWindow* window);
    bool KeyboardActive() const noexcept { return _keyboardActive; }

    // Scrolls every flickable around `item` so that the item is inside its view, as far as it can.
    Q_INVOKABLE static void ensureVisible(QQuickItem* item);
    // The current row of a list, or the item itself: what has the keyboard.
    Q_INVOKABLE static QQuickItem* focusTarget(QQuickItem* item);

    // Whether the focus mark is drawn around this focused item: controls, lists and text a person acts on, not the
    // pages and frames that only hold the focus.
    Q_INVOKABLE static bool showsMark(QQuickItem* item);

    // A list's next current row for a key, or -1 when the key does not move it. `page` rows make a page.
    static int NextIndex(int key, int current, int count, int page, bool horizontal);

Q_SIGNALS:
    void KeyboardActiveChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QQuickWindow* window, QKeyEvent* event);
    void SetKeyboardActive(bool active);
    void OnFocusChanged();
    // Whether the focus fell from a control that went to a mere container around it.
    bool FocusFell() const;
    void RecoverFocus();

    QPointer<QQuickWindow> _window;
    QObject* _watched = nullptr; // the same window, as the object its events come from
    bool _keyboardActive = false;
    bool _enterPressedButton = false;
    // The last focused control, then the items around it, nearest first.
    QList<QPointer<QQuickItem>> _focusTrail;
    // The focused control's visibility and state (a hidden control may keep the focus in Qt).
    QList<QMetaObject::Connection> _controlWatch;
    bool _controlWent = false; // the focused control was hidden or disabled (a page that hides it says nothing)
};

} // namespace Velmora::Shell
