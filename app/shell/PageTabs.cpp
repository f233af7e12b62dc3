/*
 * Draws one button per page caption and keeps the shown page's button highlighted. setPages()
 * stores the captions and the two flag callbacks and builds the buttons anew; m_tabs[i] belongs to
 * m_pages[i], and the lookup, the rename by double click and the highlighting rely on that
 * pairing. A click on a tab writes the page into the EditorState, whose pageChanged signal
 * restyles the tabs. Adding, renaming, deleting and flag changes leave as signals and alter
 * nothing here until setPages() is called again.
 */
#include "shell/PageTabs.h"

#include "shell/EditorState.h"
#include "shell/FocusInView.h"
#include "shell/SymbolIcon.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace tarvik {

namespace {

constexpr int markSize = 9;

/// The lock and the crossed eye side by side, as one icon before the caption.
QIcon marks(bool readOnly, bool hidden) {
    QStringList names;
    if (readOnly) {
        names.append(QStringLiteral("lock.fill"));
    }
    if (hidden) {
        names.append(QStringLiteral("eye.slash"));
    }
    if (names.isEmpty()) {
        // A null icon, which rebuild() tests for before it sets an icon size.
        return {};
    }
    // Two pixels per unit keep the marks sharp, while painting still counts in logical units. Both
    // marks take 9 * 2 + 4 = 22 by 9 units, held in an image of 44 by 18 pixels; the second starts
    // at x = 13.
    const qreal scale = 2.0;
    const int width = markSize * static_cast<int>(names.size()) + 4 * (names.size() - 1);
    QPixmap image(QSize(width, markSize) * scale);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (qsizetype i = 0; i < names.size(); ++i) {
        symbolIcon(names.at(i))
            .paint(&painter, QRect(static_cast<int>(i) * (markSize + 4), 0, markSize, markSize));
    }
    return QIcon(image);
}

} // namespace

// Members are initialised in the order the header declares them: m_row and m_add are built on
// m_strip, so m_strip must stay declared before both. The strip has no parent until setWidget()
// hands it to the scroll area. No tab exists before the first setPages().
PageTabs::PageTabs(EditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_scroll(new QScrollArea(this)), m_strip(new QWidget),
      m_row(new QHBoxLayout(m_strip)), m_add(new QToolButton(m_strip)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip fills the view while the tabs are few and grows wider than it when they need more
    // room.
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Window);
    keepFocusInView(*m_scroll);
    m_row->setContentsMargins(10, 6, 10, 6);
    m_row->setSpacing(4);

    m_add->setIcon(symbolIcon(QStringLiteral("plus")));
    if (m_add->icon().isNull()) {
        m_add->setText(QStringLiteral("+"));
    }
    m_add->setIconSize(QSize(11, 11));
    m_add->setAutoRaise(true);
    m_add->setToolTip(QStringLiteral("Nový list"));
    connect(m_add, &QToolButton::clicked, this, &PageTabs::addRequested);
    m_row->addWidget(m_add);
    // The stretch takes the spare width, so the tabs and the add button keep to the left.
    // rebuild() inserts its tabs before both.
    m_row->addStretch(1);
    m_scroll->setWidget(m_strip);
    layout->addWidget(m_scroll);

    connect(&m_state, &EditorState::pageChanged, this, &PageTabs::updateSelection);
}

// An empty callback counts as a flag that is not set. The callbacks are kept and asked again for
// each context menu, so what they capture must stay valid until the next setPages() or the end of
// this widget.
void PageTabs::setPages(const QStringList& pages, Flag readOnly, Flag hidden) {
    m_pages = pages;
    m_readOnly = std::move(readOnly);
    m_hidden = std::move(hidden);
    rebuild();
}

// A caption listed twice gives the first of its tabs.
QToolButton* PageTabs::tab(const QString& caption) const {
    const qsizetype index = m_pages.indexOf(caption);
    return index < 0 ? nullptr : m_tabs[static_cast<std::size_t>(index)];
}

// The actions hold their own copy of the caption, since m_pages may be replaced while the menu
// exists. The check marks are read from the callbacks now, not from the icons on the tab.
QMenu* PageTabs::createContextMenu(const QString& caption, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Přejmenovat…"), this,
                    [this, caption] { emit renameRequested(caption); });
    QAction* remove = menu->addAction(QStringLiteral("Smazat list…"), this,
                                      [this, caption] { emit deleteRequested(caption); });
    remove->setEnabled(m_pages.size() >= 2);
    menu->addSeparator();
    QAction* readOnly = menu->addAction(QStringLiteral("Jen pro čtení"), this,
                                        [this, caption] { emit toggleReadOnlyRequested(caption); });
    readOnly->setCheckable(true);
    readOnly->setChecked(m_readOnly && m_readOnly(caption));
    QAction* hidden = menu->addAction(QStringLiteral("Skrýt list"), this,
                                      [this, caption] { emit toggleHiddenRequested(caption); });
    hidden->setCheckable(true);
    hidden->setChecked(m_hidden && m_hidden(caption));
    return menu;
}

bool PageTabs::eventFilter(QObject* watched, QEvent* event) {
    // The first click of a double click has already shown the page.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto* button = qobject_cast<QToolButton*>(watched)) {
            // A tab that rebuild() has replaced but not yet deleted is no longer in m_tabs, so a
            // late double click on it renames nothing.
            const auto found = std::find(m_tabs.begin(), m_tabs.end(), button);
            if (found != m_tabs.end()) {
                emit renameRequested(m_pages.at(found - m_tabs.begin()));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PageTabs::rebuild() {
    for (QToolButton* old : m_tabs) {
        // A tab's own menu or click may have led here.
        old->hide();
        old->deleteLater();
    }
    m_tabs.clear();
    // Counting from 0 puts the new tabs in list order ahead of the add button: two pages take
    // places 0 and 1. Old buttons still waiting for deletion are hidden and get pushed behind
    // them.
    int position = 0;
    for (const QString& caption : m_pages) {
        auto* button = new QToolButton(m_strip);
        button->setText(caption);
        const QIcon icon = marks(m_readOnly && m_readOnly(caption), m_hidden && m_hidden(caption));
        button->setIcon(icon);
        // The icon reports its size in pixels and marks() paints two per unit, so 44 by 18 becomes
        // 22 by 9. The divisor must follow the scale there.
        button->setIconSize(icon.isNull() ? QSize() : icon.availableSizes().value(0) / 2);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        button->installEventFilter(this);
        // The click restyles nothing itself; the highlight moves when pageChanged arrives.
        connect(button, &QToolButton::clicked, this, [this, caption] { m_state.setPage(caption); });
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button, caption](const QPoint& at) {
                    QMenu* menu = createContextMenu(caption, button);
                    // Without this each right click would leave a closed menu behind as a child of
                    // the tab.
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->popup(button->mapToGlobal(at));
                });
        m_row->insertWidget(position++, button);
        // A layout shows a widget added to a visible strip only later; the tabs show at once.
        button->show();
        m_tabs.push_back(button);
    }
    updateSelection();
}

void PageTabs::updateSelection() {
    const QColor accent = palette().color(QPalette::Highlight);
    // A style sheet drops the style's focus frame: the tab reached with Tab draws its own in
    // the room of a clear border (so nothing moves). The tabs take no focus by a click, so only
    // the keyboard shows it.
    const QString focusFrame =
        QStringLiteral(" QToolButton:focus { border: 2px solid %1; }").arg(accent.name());
    const QString capsule =
        QStringLiteral("QToolButton { padding: 3px 10px; border: 2px solid transparent; "
                       "border-radius: 11px; background: %1; }")
            .arg(QStringLiteral("rgba(%1, %2, %3, 46)")
                     .arg(accent.red())
                     .arg(accent.green())
                     .arg(accent.blue())) +
        focusFrame;
    const QString plain =
        QStringLiteral("QToolButton { padding: 3px 10px; border: 2px solid transparent; "
                       "background: transparent; }") +
        focusFrame;
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        QToolButton* button = m_tabs[i];
        // A shown page that is not among the captions leaves every tab plain.
        const bool selected = m_pages.at(static_cast<qsizetype>(i)) == m_state.page();
        QFont font = button->font();
        font.setPixelSize(12);
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        button->setFont(font);
        button->setStyleSheet(selected ? capsule : plain);
        button->setProperty("selected", selected);
    }
    // The tabs' sizes follow their new style at once, not after the next layout pass.
    m_row->activate();
    // The strip never scrolls vertically: it is as high as its tallest tab.
    setFixedHeight(m_strip->sizeHint().height());
}

} // namespace tarvik
