/*
 * Builds a fixed-size dialog once and refills its labels and pin grids in place whenever refresh()
 * runs. The constructor creates the widgets, subscribes to document revisions and then calls
 * refresh() for the first texts. refresh() either leaves only the not-found text visible or fills
 * the sections and ends in fitContent(). That method sets the size of the scrolled content by
 * hand, so it also has to run when the sheet is shown and when the viewport gets a new size.
 */
#include "checking/BlockExplanationSheet.h"

#include "checking/BlockExplainer.h"
#include "checking/CheckStyle.h"
#include "checking/PinGrid.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <QEvent>

#include <algorithm>
#include <exception>

namespace tarvik {

namespace {

using CheckStyle::TextStyle;

// The label has no parent yet; the layout it is added to hands it to a widget that owns it. Plain
// text format makes characters such as < in a project's names appear literally.
QLabel* plainLabel(TextStyle style) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(CheckStyle::font(label->font(), style));
    return label;
}

/// A section: its heading (symbol and title) above its content.
QWidget* section(const QString& title, const QString& symbol, QWidget* content) {
    // Heading and content share one box, so hiding the returned widget hides the whole section, as
    // refresh() does for the live values.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon(symbol).pixmap(16, 16));
    heading->addWidget(icon);
    auto* text = new QLabel(title);
    text->setFont(CheckStyle::font(text->font(), TextStyle::headline));
    heading->addWidget(text);
    heading->addStretch(1);
    layout->addLayout(heading);
    layout->addWidget(content);
    return box;
}

// The separator is read as UTF-8 and stands only between texts: "A" and "B" with ", " give "A, B",
// and an empty vector gives an empty string.
QString joined(const std::vector<std::string>& texts, const char* separator) {
    QStringList parts;
    for (const std::string& text : texts) {
        parts << QString::fromStdString(text);
    }
    return parts.join(QString::fromUtf8(separator));
}

} // namespace

// The document is kept by reference and must outlive the sheet. The live source may be empty;
// refresh() then explains the block without live values.
BlockExplanationSheet::BlockExplanationSheet(QvnDocument& document, std::int64_t moduleID,
                                             LiveSource live, QWidget* parent)
    : QDialog(parent), m_document(document), m_moduleID(moduleID), m_liveSource(std::move(live)) {
    setWindowTitle(QStringLiteral("Co dělá tento blok v projektu"));
    setFixedSize(560, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    m_title = plainLabel(TextStyle::title2);
    m_title->setObjectName(QStringLiteral("title"));
    layout->addWidget(m_title);
    // Sits beside the scroll area and not inside it, so it can be shown while the scroll area is
    // hidden.
    m_notFound = plainLabel(TextStyle::body);
    layout->addWidget(m_notFound);

    auto* content = new QWidget;
    auto* groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(14);
    // The summary lines get a container of their own, so setSummary() can add and delete labels
    // without shifting the sections below.
    auto* summary = new QWidget;
    m_summary = new QVBoxLayout(summary);
    m_summary->setContentsMargins(0, 0, 0, 0);
    m_summary->setSpacing(6);
    groups->addWidget(summary);

    m_live = plainLabel(TextStyle::callout);
    // Replaces the callout font that plainLabel() set, at the same 12 pixels; plain text and word
    // wrap stay.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    m_live->setFont(fixed);
    // Kept in a member because refresh() hides it when there are no live values; the other
    // sections stay in place.
    m_liveSection =
        section(QStringLiteral("Právě teď"), QStringLiteral("waveform.path.ecg"), m_live);
    groups->addWidget(m_liveSection);
    m_inputs = new PinGrid;
    groups->addWidget(section(QStringLiteral("Odkud bere hodnoty"),
                              QStringLiteral("arrow.down.right"), m_inputs));
    m_outputs = new PinGrid;
    groups->addWidget(section(QStringLiteral("Kam posílá výsledek"),
                              QStringLiteral("arrow.up.right"), m_outputs));
    m_timing = plainLabel(TextStyle::callout);
    groups->addWidget(section(QStringLiteral("Kdy se provádí"), QStringLiteral("clock"), m_timing));
    // Takes up the spare height when fitContent() stretches short content to the viewport, so the
    // sections stay together at the top.
    groups->addStretch(1);

    m_scroll = new QScrollArea;
    // The content is sized by fitContent(): this scroll area leaves the height of wrapping
    // texts out when it sizes a resizable widget, and would squeeze them.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A bar that came and went would change the viewport's width, and with it the wrapping and the
    // height just computed.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    // The viewport is watched because its width, without the scroll bar, is the one the texts wrap
    // to.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);

    auto* footer = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("F2 · vysvětlení podle zapojení v tomto projektu"));
    caption->setObjectName(QStringLiteral("caption"));
    caption->setFont(CheckStyle::font(caption->font(), TextStyle::caption));
    caption->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(caption);
    footer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Zavřít"));
    close->setObjectName(QStringLiteral("close"));
    // Enter presses this button.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(close);
    layout->addLayout(footer);

    connect(&m_document, &QvnDocument::revisionChanged, this, &BlockExplanationSheet::refresh);
    // Must come last, since refresh() writes to the widgets created above.
    refresh();
}

void BlockExplanationSheet::refresh() {
    std::optional<BlockExplanation> explanation;
    // Set before the attempt, so it stands when no explanation comes back without an error; the
    // handler below overwrites it with the error's message.
    m_notFound->setText(QStringLiteral("Blok nenalezen."));
    try {
        // The source is asked anew each time and the pointer is passed straight on, not stored,
        // because the values may be gone by the next refresh.
        explanation = BlockExplainer::explain(m_moduleID, m_document.project(),
                                              m_liveSource ? m_liveSource() : nullptr);
    } catch (const std::exception& error) {
        // Only a damaged catalog or profile resource gets here; the message names it.
        m_notFound->setText(QString::fromUtf8(error.what()));
    }
    // Title and scroll area appear together and the not-found text is their opposite, so a block
    // that disappears or returns while the sheet is open switches the view.
    m_title->setVisible(explanation.has_value());
    m_scroll->setVisible(explanation.has_value());
    m_notFound->setVisible(!explanation);
    // The hidden widgets keep their old texts here; the next successful refresh overwrites them
    // before they matter.
    if (!explanation) {
        return;
    }
    m_title->setText(QString::fromStdString(explanation->title));
    setSummary(explanation->summary);
    m_liveSection->setVisible(!explanation->live.empty());
    m_live->setText(joined(explanation->live, "   "));

    std::vector<PinGrid::Row> inputs;
    for (const BlockExplanation::Input& input : explanation->inputs) {
        // The last field is PinGrid::Row::secondary: input texts keep the normal colour.
        inputs.push_back(
            {QString::fromStdString(input.pin), QString::fromStdString(input.from), false});
    }
    m_inputs->setRows(inputs);
    std::vector<PinGrid::Row> outputs;
    for (const BlockExplanation::Output& output : explanation->outputs) {
        // An output with targets "B1" and "B2" reads "B1, B2"; one without targets gets the fixed
        // text and, through the last field, the secondary colour.
        outputs.push_back(
            {QString::fromStdString(output.pin),
             output.to.empty() ? QStringLiteral("nikam (nepoužito)") : joined(output.to, ", "),
             output.to.empty()});
    }
    m_outputs->setRows(outputs);
    m_timing->setText(QString::fromStdString(explanation->timing));
    // Comes after all texts and the visibility of the live section are set, as the needed height
    // depends on both.
    fitContent();
}

void BlockExplanationSheet::fitContent() {
    QWidget* content = m_scroll->widget();
    // New texts reach the outer layouts one posted event per level; the height is needed now,
    // so every layout takes in its children's sizes at once, the innermost first.
    const QList<QWidget*> widgets = content->findChildren<QWidget*>();
    // findChildren() lists a widget before its own descendants, so walking backwards reaches the
    // children before their parent.
    for (auto widget = widgets.rbegin(); widget != widgets.rend(); ++widget) {
        if (QLayout* inner = (*widget)->layout()) {
            inner->activate();
        }
    }
    // The content widget is not among its own children, so its layout is activated separately,
    // after theirs.
    content->layout()->activate();
    const int width = m_scroll->viewport()->width();
    // The viewport's height is the lower limit: with a viewport 300 high, content needing 250
    // becomes 300, and content needing 700 becomes 700 and scrolls.
    content->resize(width,
                    std::max(m_scroll->viewport()->height(), content->heightForWidth(width)));
}

void BlockExplanationSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Lays out the dialog at once, so fitContent() measures the viewport at its real size.
    layout()->activate();
    fitContent();
}

bool BlockExplanationSheet::eventFilter(QObject* watched, QEvent* event) {
    // A new width changes how the texts wrap.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        // Resizing the content does not resize the viewport, as both scroll bar policies are
        // fixed, so this does not call itself again.
        fitContent();
    }
    // The event is only observed here and goes on to its normal handling.
    return QDialog::eventFilter(watched, event);
}

// Matches the number of labels to the lines, then rewrites the texts. Going from three lines to
// one deletes the last two labels and reuses the first.
void BlockExplanationSheet::setSummary(const std::vector<std::string>& lines) {
    while (m_summaryLabels.size() > lines.size()) {
        // Deleting a label also takes it out of its parent and layout; the pointer is dropped
        // right after, so the vector holds no dangling entry.
        delete m_summaryLabels.back();
        m_summaryLabels.pop_back();
    }
    while (m_summaryLabels.size() < lines.size()) {
        QLabel* label = plainLabel(TextStyle::body);
        // New labels go to the end of both the layout and the vector, which keeps label i showing
        // line i.
        m_summary->addWidget(label);
        m_summaryLabels.push_back(label);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        m_summaryLabels[i]->setText(QString::fromStdString(lines[i]));
    }
}

} // namespace tarvik
