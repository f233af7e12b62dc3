/*
 * Offers the choice between push buttons and switches, and a list of board styles. A user's click
 * goes to the shared settings or to the view, and their change signals come back through follow(),
 * which sets the controls from the stored state. That way several rows stay in step.
 */
#include "simulation/ChooserRow.h"

#include "simulation/BoardSettings.h"
#include "simulation/VirtualBoardView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>

namespace tarvik {
namespace {

QFont smallFont(const QWidget& widget) {
    QFont font = widget.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

QToolButton* segment(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setFont(smallFont(*parent));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

ChooserRow::ChooserRow(VirtualBoardView& view, int spacing, QWidget* parent)
    : QWidget(parent), m_view(view) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // A negative spacing keeps the style's default.
    if (spacing >= 0) {
        row->setSpacing(spacing);
    }

    auto* segmented = new QWidget(this);
    segmented->setFixedWidth(150);
    auto* segments = new QHBoxLayout(segmented);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_buttons = segment(QStringLiteral("Tlačítka"), segmented);
    m_switches = segment(QStringLiteral("Přepínače"), segmented);
    // The group is exclusive by default, so clicking the checked segment cannot leave both
    // unchecked.
    auto* group = new QButtonGroup(segmented);
    group->addButton(m_buttons);
    group->addButton(m_switches);
    segments->addWidget(m_buttons);
    segments->addWidget(m_switches);

    m_board = new QComboBox(this);
    // The list index is cast to and from Style, so the items must stand in the order of its
    // values.
    m_board->addItems(VirtualBoardView::styleItems());
    m_board->setFixedWidth(130);
    m_board->setFont(smallFont(*this));
    m_board->setToolTip(QStringLiteral("Jaká deska se zobrazí"));

    row->addWidget(segmented, 0, Qt::AlignVCenter);
    row->addWidget(m_board, 0, Qt::AlignVCenter);
    follow();

    // The clicked and activated signals come from the user only, not from setChecked() or
    // setCurrentIndex(), so follow() never writes back what it has just read.
    connect(m_buttons, &QToolButton::clicked, this,
            [this] { m_view.settings().setSwitches(false); });
    connect(m_switches, &QToolButton::clicked, this,
            [this] { m_view.settings().setSwitches(true); });
    connect(m_board, &QComboBox::activated, this,
            [this](int index) { m_view.setStyle(VirtualBoardView::Style(index)); });
    connect(&m_view.settings(), &BoardSettings::switchesChanged, this, &ChooserRow::follow);
    connect(&m_view, &VirtualBoardView::styleChanged, this, &ChooserRow::follow);
}

void ChooserRow::follow() {
    const bool switches = m_view.switches();
    // Qt ignores unchecking the checked button of an exclusive group; in that case checking the
    // other one below is what releases it.
    m_buttons->setChecked(!switches);
    m_switches->setChecked(switches);
    m_board->setCurrentIndex(int(m_view.style()));
}

} // namespace tarvik
