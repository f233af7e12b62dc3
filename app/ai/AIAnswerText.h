#pragma once

#include <QTextBrowser>

#include <functional>

class QTextDocument;
class QUrl;

namespace tarvik {

/// The assistant's answer, shown line by line with a small part of Markdown: "#" lines as
/// headings, "* " and "- " lines as bullets, and emphasis, strong emphasis, inline code and
/// links within a line. HTML in an answer stays text.
namespace AIAnswerText {

/// Replaces the document's content with the rendered answer; headings get `headline`.
void render(const QString& text, QTextDocument& document, const QFont& headline);
/// What the line becomes before its inline marks are read: a heading's text (and true), a
/// bullet, or the line unchanged.
std::pair<QString, bool> shapedLine(const QString& line);
/// Only web addresses are followed from an answer.
bool mayOpen(const QUrl& url);

} // namespace AIAnswerText

/// A read-only, selectable view of one rendered answer that grows to show all of it and
/// follows a clicked link only when it is a web address.
class AIAnswerView : public QTextBrowser {
    Q_OBJECT

public:
    using LinkOpener = std::function<void(const QUrl&)>;

    AIAnswerView(const QString& text, LinkOpener openLink, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    LinkOpener m_openLink;
};

} // namespace tarvik
