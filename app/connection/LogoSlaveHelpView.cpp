/*
 * Lays out the title, lead-in, numbered steps and closing note once in the constructor; other
 * addresses need a new view.
 */
#include "connection/LogoSlaveHelpView.h"

#include "connection/LogoSlaveHelp.h"
#include "connection/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

LogoSlaveHelpView::LogoSlaveHelpView(const std::vector<std::string>& addresses, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(
        TextStyles::label(QString::fromUtf8(LogoSlaveHelp::title), TextStyles::headline()));
    layout->addWidget(
        TextStyles::label(QString::fromUtf8(LogoSlaveHelp::leadIn), TextStyles::callout(), true));
    int number = 1;
    for (const std::string& step : LogoSlaveHelp::steps(addresses)) {
        // The number is filled in before the step, so a percent sign in the step's text is not
        // taken for a placeholder.
        QLabel* line = TextStyles::label(
            QStringLiteral("%1. %2").arg(number++).arg(QString::fromStdString(step)),
            TextStyles::callout());
        // The shared object name lets the step labels be found among the other labels.
        line->setObjectName(QStringLiteral("step"));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(line);
    }
    layout->addWidget(TextStyles::label(QString::fromUtf8(LogoSlaveHelp::closingNote),
                                        TextStyles::caption(), true));
}

} // namespace tarvik
