/*
 * Shows a document's visualisation page in a web engine view and joins it to the coordinator.
 * Scripts travel from the coordinator to the page through two functions handed over at
 * construction; messages come back over a web channel to the bridge, which passes them to the
 * coordinator. Events for the host are carried out by OrvanePageEvents with the document, state
 * and view as context. The coordinator has to exist before the channel and the load, and is
 * started last.
 */
#include "visualisation/OrvaneWebView.h"

#include "shell/Appearance.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneAssets.h"
#include "visualisation/OrvaneBridge.h"
#include "visualisation/OrvaneCoordinator.h"
#include "visualisation/OrvaneDialogs.h"
#include "visualisation/OrvanePageEvents.h"
#include "visualisation/OrvaneScheme.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace tarvik {

namespace {

/// A page that stays on our scheme: other navigation, new windows and permissions are refused.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
    }

protected:
    // The frame flag is ignored, so the rule holds for embedded frames as well as for the page
    // itself.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return url.scheme() == QLatin1String(OrvaneScheme::name);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    void javaScriptAlert(const QUrl&, const QString& message) override {
        OrvaneDialogs::alert(view(), message);
    }
    bool javaScriptConfirm(const QUrl&, const QString& message) override {
        return OrvaneDialogs::confirm(view(), message);
    }
    // The return value tells a cancelled prompt from an empty answer: cancelling gives false and
    // leaves the result untouched, while an empty text gives true.
    bool javaScriptPrompt(const QUrl&, const QString& prompt, const QString& defaultText,
                          QString* result) override {
        const std::optional<QString> text = OrvaneDialogs::prompt(view(), prompt, defaultText);
        if (text && result != nullptr) {
            *result = *text;
        }
        return text.has_value();
    }
    // An empty list tells the engine that nothing was chosen. The types the page accepts are not
    // passed on to the dialog.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList&,
                            const QStringList&) override {
        return OrvaneDialogs::chooseFiles(view(), mode == FileSelectOpenMultiple)
            .value_or(QStringList());
    }

private:
    // The page is constructed with the web view as its parent, so that is the widget the dialogs
    // get.
    QWidget* view() const { return qobject_cast<QWidget*>(parent()); }
};

} // namespace

OrvaneWebView::Pages OrvaneWebView::Pages::shipped() {
    return Pages{OrvaneAssets::folder()};
}

OrvaneWebView::OrvaneWebView(QvnDocument& document, EditorState& state,
                             BoardConnections& connections, bool forceRun, QWidget* parent)
    : OrvaneWebView(document, state, connections, forceRun, Pages::shipped(), parent) {}

OrvaneWebView::OrvaneWebView(QvnDocument& document, EditorState& state,
                             BoardConnections& connections, bool forceRun, const Pages& pages,
                             QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without pages there is nothing to show: the engine is not even started, the page never
    // reports ready and the coordinator's ticks do nothing.
    if (pages.folder) {
        m_view = new QWebEngineView(this);
        layout->addWidget(m_view);
        m_page = new GuardedPage(OrvaneScheme::profileFor(*pages.folder), m_view);
        // The page is drawn over the window's own background colour, given to it opaque: a
        // transparent page on the engine's GL path shows nothing until an input event forces
        // a frame, and a wall panel gets none.
        m_page->setBackgroundColor(palette().color(QPalette::Window));
        m_view->setPage(m_page);
    }

    // The coordinator's functions hold the page weakly; with no page folder the pointer is null
    // from the start and both do nothing.
    QPointer<QWebEnginePage> page(m_page);
    OrvaneCoordinator::Page link{
        [page](const QString& script) {
            if (page) {
                page->runJavaScript(script);
            }
        },
        [page] {
            if (page) {
                // The reload waits for the flush script's result, since reloading at once could
                // discard the page before the script had run. The inner check is needed because
                // the result arrives later, when the page may be gone.
                page->runJavaScript(OrvaneCoordinator::flushScript(), [page](const QVariant&) {
                    if (page) {
                        page->triggerAction(QWebEnginePage::Reload);
                    }
                });
            }
        }};
    m_coordinator = new OrvaneCoordinator(document, state, connections, forceRun, link, this);
    m_coordinator->setDark(Appearance::effectiveIsDark());
    connect(&document, &QvnDocument::revisionChanged, m_coordinator, &OrvaneCoordinator::push);
    QPointer<OrvaneWebView> self(this);
    // m_onExit is read when the event arrives, so a function given to setOnExit() after
    // construction still counts.
    m_coordinator->setEventHandler(
        [self, document = QPointer<QvnDocument>(&document),
         state = QPointer<EditorState>(&state)](const OrvaneHostEvent& event) {
            if (!self) {
                return;
            }
            OrvanePageEvents::Context context;
            context.document = document;
            context.state = state;
            context.view = self.data();
            context.onExit = self->m_onExit;
            OrvanePageEvents::carryOut(event, context);
        });

    if (m_page) {
        auto* channel = new QWebChannel(m_page);
        QPointer<OrvaneCoordinator> coordinator(m_coordinator);
        channel->registerObject(QStringLiteral("orvane"),
                                new OrvaneBridge(
                                    [coordinator](const QString& message) {
                                        if (coordinator) {
                                            coordinator->receive(message);
                                        }
                                    },
                                    channel));
        // The channel and its object are in place before loading starts, so the page's first
        // script can already connect.
        m_page->setWebChannel(channel);
        m_page->load(OrvaneScheme::pageUrl(pages.entry));
    }
    m_coordinator->start();
}

// Child objects are deleted only after this body, so the coordinator is stopped while the page
// still exists.
OrvaneWebView::~OrvaneWebView() {
    m_coordinator->stop();
}

// Without a page the script is dropped and done is never called.
void OrvaneWebView::evaluate(const QString& script, std::function<void(const QVariant&)> done) {
    if (m_page) {
        m_page->runJavaScript(script, std::move(done));
    }
}

// The page was given a fixed colour at construction, so a palette change has to hand it the new
// one; otherwise the old background would stay behind the page.
void OrvaneWebView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ApplicationPaletteChange) {
        m_coordinator->setDark(Appearance::effectiveIsDark());
        if (m_page) {
            m_page->setBackgroundColor(palette().color(QPalette::Window));
        }
    }
    QWidget::changeEvent(event);
}

} // namespace tarvik
