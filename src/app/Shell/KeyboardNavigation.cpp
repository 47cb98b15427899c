#include "Shell/KeyboardNavigation.h"

#include <QQmlEngine>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace Velmora::Shell {

namespace {

bool IsButton(const QObject* item)
{
    // Combo boxes open their list with their own keys.
    return item && item->inherits("QQuickAbstractButton");
}

// The list that is the Tab stop holding the focus: the focused item itself or, as a list is a focus scope, the one
// around its focused row or content.
QQuickItem* ListOf(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickListView") || at->inherits("QQuickGridView"))
            return at->activeFocusOnTab() ? at : nullptr;
        if (at != item && IsButton(at))
            return nullptr;
    }
    return nullptr;
}

// Presses and releases Space on a button: the button itself decides what that does (click, toggle, check).
void PressSpace(QQuickItem* button)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
}

// The page step of a list: the rows its visible part holds.
int PageRows(QQuickItem* list, QQuickItem* row)
{
    if (!row || row->height() <= 0)
        return 1;
    qreal visible = list->height();
    if (list->window())
        visible = std::min(visible, qreal(list->window()->height()));
    return std::max(1, int(visible / row->height()) - 1);
}

} // namespace

KeyboardNavigation* KeyboardNavigation::create(QQmlEngine*, QJSEngine*)
{
    QQmlEngine::setObjectOwnership(&Instance(), QQmlEngine::CppOwnership);
    return &Instance();
}

KeyboardNavigation& KeyboardNavigation::Instance()
{
    static KeyboardNavigation navigation(nullptr);
    return navigation;
}

KeyboardNavigation::KeyboardNavigation(QObject* parent) : QObject(parent) {}

void KeyboardNavigation::watch(QQuickWindow* window)
{
    if (!window || _window == window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    _watched = window;
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        if (_watched == gone)
            _watched = nullptr;
    });
    window->installEventFilter(this);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardNavigation::OnFocusChanged);
}

int KeyboardNavigation::NextIndex(int key, int current, int count, int page, bool horizontal)
{
    if (count <= 0)
        return -1;
    const int last = count - 1;
    int next = -1;
    switch (key) {
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = last;
        break;
    case Qt::Key_PageUp:
        next = current < 0 ? 0 : current - std::max(1, page);
        break;
    case Qt::Key_PageDown:
        next = current < 0 ? 0 : current + std::max(1, page);
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        if ((key == Qt::Key_Left) != horizontal)
            return -1;
        next = current < 0 ? 0 : current - 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        if ((key == Qt::Key_Right) != horizontal)
            return -1;
        next = current < 0 ? 0 : current + 1;
        break;
    default:
        return -1;
    }
    return std::clamp(next, 0, last);
}

QQuickItem* KeyboardNavigation::focusTarget(QQuickItem* item)
{
    if (IsButton(item) && item->activeFocusOnTab())
        return item;
    if (QQuickItem* list = ListOf(item)) {
        if (auto* row = list->property("currentItem").value<QQuickItem*>())
            return row;
        return list;
    }
    return item;
}

bool KeyboardNavigation::showsMark(QQuickItem* item)
{
    if (!item || !item->isVisible())
        return false;
    for (const char* kind : {"QQuickAbstractButton", "QQuickTextField", "QQuickComboBox", "QQuickTextEdit",
                             "QQuickTextArea"}) {
        if (item->inherits(kind))
            return true;
    }
    return ListOf(item) != nullptr;
}

void KeyboardNavigation::ensureVisible(QQuickItem* item)
{
    if (!item)
        return;
    for (QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (!ancestor->inherits("QQuickFlickable"))
            continue;
        auto* content = ancestor->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const QRectF rect = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal margin = 8; // the focus mark lies around the item
        const qreal top = ancestor->property("originY").toReal();
        const qreal contentHeight = ancestor->property("contentHeight").toReal();
        const qreal viewHeight = ancestor->height();
        qreal y = ancestor->property("contentY").toReal();
        if (rect.bottom() + margin > y + viewHeight)
            y = rect.bottom() + margin - viewHeight;
        if (rect.top() - margin < y)
            y = rect.top() - margin;
        y = std::clamp(y, top, std::max(top, top + contentHeight - viewHeight));
        if (!qFuzzyCompare(y + 1, ancestor->property("contentY").toReal() + 1))
            ancestor->setProperty("contentY", y);

        const qreal left = ancestor->property("originX").toReal();
        const qreal contentWidth = ancestor->property("contentWidth").toReal();
        const qreal viewWidth = ancestor->width();
        qreal x = ancestor->property("contentX").toReal();
        if (contentWidth > viewWidth) {
            if (rect.right() + margin > x + viewWidth)
                x = rect.right() + margin - viewWidth;
            if (rect.left() - margin < x)
                x = rect.left() - margin;
            x = std::clamp(x, left, std::max(left, left + contentWidth - viewWidth));
            ancestor->setProperty("contentX", x);
        }
    }
}

void KeyboardNavigation::SetKeyboardActive(bool active)
{
    if (_keyboardActive == active)
        return;
    _keyboardActive = active;
    Q_EMIT KeyboardActiveChanged();
}

void KeyboardNavigation::OnFocusChanged()
{
    if (!_window)
        return;
    QQuickItem* focus = _window->activeFocusItem();
    if (FocusFell()) {
        // Looked at once the change is over: the page may give the focus somewhere itself meanwhile.
        QMetaObject::invokeMethod(this, &KeyboardNavigation::RecoverFocus, Qt::QueuedConnection);
    } else if (focus && showsMark(focus)) {
        _focusTrail.clear();
        for (const QMetaObject::Connection& watch : std::as_const(_controlWatch))
            disconnect(watch);
        _controlWatch.clear();
        _controlWent = false;
        const auto gone = [this] {
            _controlWent = true;
            QMetaObject::invokeMethod(this, &KeyboardNavigation::RecoverFocus, Qt::QueuedConnection);
        };
        _controlWatch << connect(focus, &QQuickItem::visibleChanged, this, gone)
                      << connect(focus, &QQuickItem::enabledChanged, this, gone);
        for (QQuickItem* at = focus; at; at = at->parentItem()) {
            // A popup gives the focus back itself when it closes.
            if (at->inherits("QQuickPopupItem") || at->inherits("QQuickOverlay")) {
                _focusTrail.clear();
                break;
            }
            _focusTrail.append(at);
        }
    } else {
        // The focus went elsewhere on purpose: nothing to recover.
        _focusTrail.clear();
    }
    if (_keyboardActive)
        ensureVisible(focusTarget(focus));
}

bool KeyboardNavigation::FocusFell() const
{
    if (!_window || _focusTrail.isEmpty())
        return false;
    // A control removed, or one hidden or disabled itself; not one on a page that was left (its focus is the
    // next page's business, and a focus given on purpose to a container is left there).
    const QQuickItem* control = _focusTrail.constFirst();
    if (control && (!_controlWent || (control->isVisible() && control->isEnabled())))
        return false;
    QQuickItem* focus = _window->activeFocusItem();
    if (!focus)
        return true;
    // The control itself (hidden, it may keep the focus), or a container around it.
    for (const QPointer<QQuickItem>& around : _focusTrail) {
        if (around == focus)
            return true;
    }
    return false;
}

void KeyboardNavigation::RecoverFocus()
{
    if (!FocusFell())
        return;
    // The nearest item around the control that is still shown: its first stop of the Tab chain (itself when it
    // is one, as a list is), else the next stop after it.
    QQuickItem* anchor = nullptr;
    for (qsizetype i = 1; i < _focusTrail.size() && !anchor; ++i) {
        QQuickItem* around = _focusTrail.at(i);
        if (around && around->isVisible() && around->isEnabled())
            anchor = around;
    }
    _focusTrail.clear();
    if (!anchor)
        return;
    QQuickItem* next = anchor->activeFocusOnTab() ? anchor : anchor->nextItemInFocusChain(true);
    if (next && next->isVisible() && next->isEnabled())
        next->forceActiveFocus(Qt::OtherFocusReason);
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as objects, not cast: while the window is being destroyed it still sends events, and it is no
    // QQuickWindow any more then.
    if (!_watched || watched != _watched)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        SetKeyboardActive(false);
        return false;
    case QEvent::KeyPress:
        return HandleKey(static_cast<QQuickWindow*>(watched), static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The release of an Enter that pressed a button belongs to that press.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && _enterPressedButton) {
            _enterPressedButton = false;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool KeyboardNavigation::HandleKey(QQuickWindow* window, QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta)
        SetKeyboardActive(true);
    QQuickItem* focus = window->activeFocusItem();
    if (!focus || (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)))
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;

    // A list gives the focus to its current row: a row that is no Tab stop of its own stands for its list.
    QQuickItem* list = ListOf(focus);
    if (IsButton(focus) && (!list || focus->activeFocusOnTab())) {
        if (!enter || event->isAutoRepeat())
            return enter;
        _enterPressedButton = true;
        PressSpace(focus);
        return true;
    }
    if (!list || (event->modifiers() & Qt::ShiftModifier))
        return false;
    focus = list;

    auto* row = focus->property("currentItem").value<QQuickItem*>();
    if (enter || key == Qt::Key_Space) {
        if (row && IsButton(row) && !event->isAutoRepeat())
            PressSpace(row);
        return row != nullptr;
    }
    // A grid of cards moves in the direction of the arrow, by its own rule.
    if (focus->inherits("QQuickGridView")) {
        const char* move = key == Qt::Key_Up     ? "moveCurrentIndexUp"
                           : key == Qt::Key_Down ? "moveCurrentIndexDown"
                           : key == Qt::Key_Left ? "moveCurrentIndexLeft"
                           : key == Qt::Key_Right ? "moveCurrentIndexRight"
                                                  : nullptr;
        if (move) {
            QMetaObject::invokeMethod(focus, move);
            ensureVisible(focusTarget(focus));
            return true;
        }
    }
    const bool horizontal = focus->property("orientation").toInt() == 1; // ListView.Horizontal
    const int count = focus->property("count").toInt();
    const int current = focus->property("currentIndex").toInt();
    const int next = NextIndex(key, current, count, PageRows(focus, row), horizontal);
    if (next < 0)
        return false;
    if (next != current) {
        focus->setProperty("currentIndex", next);
        QMetaObject::invokeMethod(focus, "positionViewAtIndex", Q_ARG(int, next), Q_ARG(int, 4 /* Contain */));
    }
    ensureVisible(focusTarget(focus));
    return true;
}

} // namespace Velmora::Shell
