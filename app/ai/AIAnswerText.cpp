/*
 * Turns an answer into rich text one line at a time and shows it in a view as tall as its content.
 * Each line is shaped into a heading, a bullet or itself, stripped of the effect of block marks,
 * read by Qt's Markdown parser and pasted into the document. As every line is parsed alone, a mark
 * left open on one cannot reach into the next. The view renders once, in its constructor; later it
 * only refits its height and filters clicked links.
 */
#include "ai/AIAnswerText.h"

#include "connection/TextStyles.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include <cmath>

namespace tarvik {

namespace {

constexpr QChar kNoBreakSpace(0x00A0);

bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text[start])) {
        ++start;
    }
    while (end > start && isHorizontalSpace(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

// A line is read for its inline marks only: whatever would start a block of its own (an
// indented code block, a quote, a list, a rule, a fence, a heading) is made plain text first.
QString inlineOnly(const QString& line) {
    qsizetype lead = 0;
    QString prefix;
    while (lead < line.size() && (line[lead] == u' ' || line[lead] == u'\t')) {
        // Markdown would drop leading spaces or take four of them as a code block, so the indent
        // is carried by no-break spaces, four for a tab.
        prefix += line[lead] == u' ' ? QString(kNoBreakSpace) : QString(4, kNoBreakSpace);
        ++lead;
    }
    QString rest = line.mid(lead);
    static const QRegularExpression blockStart(QStringLiteral(
        R"(^(?:[>#+]|(?:[-*_]\s*){3,}$|```|~~~|[-*+](?:\s|$)|=+\s*$|\d{1,9}(?=[.)](?:\s|$))))"));
    const QRegularExpressionMatch match = blockStart.match(rest);
    if (match.hasMatch()) {
        // For a numbered item the match covers the digits alone, so "12. x" becomes "12\. x"; a
        // backslash before a digit would not escape anything. Other marks are escaped in front: ">
        // x" becomes "\> x".
        if (rest[0].isDigit()) {
            rest.insert(match.capturedLength(), u'\\');
        } else {
            rest.prepend(u'\\');
        }
    }
    return prefix + rest;
}

void insertLine(QTextCursor& cursor, const QString& line, bool heading, const QFont& headline) {
    const int start = cursor.position();
    QTextDocument parsed;
    parsed.setMarkdown(inlineOnly(line), QTextDocument::MarkdownNoHTML);
    // When the parser yields nothing or several blocks, the line goes in unparsed, so its text is
    // not lost.
    if (parsed.isEmpty() || parsed.blockCount() != 1) {
        cursor.insertText(line);
    } else {
        cursor.insertFragment(QTextDocumentFragment(&parsed));
    }
    // Merging touches only weight and size, so links, italics and code inside a heading keep their
    // look.
    if (heading) {
        QTextCursor whole(cursor.document());
        whole.setPosition(start);
        whole.setPosition(cursor.position(), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontWeight(headline.weight());
        format.setFontPointSize(headline.pointSizeF());
        whole.mergeCharFormat(format);
    }
}

} // namespace

// "  - one" becomes "  • one" with its indent kept, while "  ## Title" becomes "Title" without it.
// The number of hashes makes no difference, and no space is needed after them. A line of hashes
// alone gives an empty heading, which render() leaves as an empty block.
std::pair<QString, bool> AIAnswerText::shapedLine(const QString& line) {
    qsizetype indent = 0;
    while (indent < line.size() && line[indent] == u' ') {
        ++indent;
    }
    const QString content = line.mid(indent);
    if (content.startsWith(u'#')) {
        qsizetype hashes = 0;
        while (hashes < content.size() && content[hashes] == u'#') {
            ++hashes;
        }
        return {trimmedHorizontally(content.mid(hashes)), true};
    }
    if (content.startsWith(QStringLiteral("* ")) || content.startsWith(QStringLiteral("- "))) {
        return {line.left(indent) + QStringLiteral("• ") + content.mid(2), false};
    }
    return {line, false};
}

void AIAnswerText::render(const QString& text, QTextDocument& document, const QFont& headline) {
    document.clear();
    QTextCursor cursor(&document);
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            // Fresh formats keep a heading's style from running on into the next line.
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        const auto [shaped, heading] = shapedLine(lines[i]);
        if (!shaped.isEmpty()) {
            insertLine(cursor, shaped, heading, headline);
        }
    }
}

// A relative link has no scheme and is refused, as is a web scheme without a host.
bool AIAnswerText::mayOpen(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

AIAnswerView::AIAnswerView(const QString& text, LinkOpener openLink, QWidget* parent)
    : QTextBrowser(parent), m_openLink(std::move(openLink)) {
    setObjectName(QStringLiteral("answer"));
    // Clicks then only raise anchorClicked; otherwise the browser would load the target in place
    // of the answer.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    document()->setDocumentMargin(0);
    AIAnswerText::render(text, *document(), TextStyles::headline());
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (AIAnswerText::mayOpen(url) && m_openLink) {
            m_openLink(url);
        }
    });
    fitHeight();
}

QSize AIAnswerView::sizeHint() const {
    return {QTextBrowser::sizeHint().width(), height()};
}

QSize AIAnswerView::minimumSizeHint() const {
    return {0, height()};
}

void AIAnswerView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

// The width is set first because wrapping decides the height, and a height of 40.2 is rounded up
// to 41 so the last line is not cut. The comparison ends the circle in which setFixedHeight()
// causes a resizeEvent() that calls back here.
void AIAnswerView::fitHeight() {
    document()->setTextWidth(viewport()->width());
    const int wanted = static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth();
    if (wanted != height()) {
        setFixedHeight(wanted);
    }
}

} // namespace tarvik
