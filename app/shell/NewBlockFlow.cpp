/*
 * Leads the user from a request for a new block to its creation. The scope question and the
 * refusal run through replaceable functions, and their answers choose between a block for this
 * project and one for all projects. Both choices end in one creation step, which either opens the
 * custom-block edit through the editor state or adds a macro page to the document. A macro for all
 * projects is first made as a page of this project and then passed to the saved blocks under its
 * name.
 */
#include "shell/NewBlockFlow.h"

#include "catalog/BlockCatalog.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "shell/SavedBlocks.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <set>

namespace tarvik {

namespace {

// Buttons are told apart by object name, so the answer does not depend on the translated caption.
// No clicked button gives an empty name, which both callers turn into cancel.
QString clickedName(QMessageBox& box) {
    return box.clickedButton() ? box.clickedButton()->objectName() : QString();
}

// The box is deleted on return, so the clicked button's name is read while it still exists.
NewBlockFlow::ScopeChoice execScopeQuestion(QWidget* parent, NewBlockFlow::Kind kind) {
    std::unique_ptr<QMessageBox> box(NewBlockFlow::createScopeQuestion(parent, kind));
    box->exec();
    const QString clicked = clickedName(*box);
    return clicked == QLatin1String("here")     ? NewBlockFlow::ScopeChoice::here
           : clicked == QLatin1String("forAll") ? NewBlockFlow::ScopeChoice::forAll
                                                : NewBlockFlow::ScopeChoice::cancel;
}

NewBlockFlow::RefusalChoice execRefusal(QWidget* parent, const QString& reason, bool offerSignIn) {
    std::unique_ptr<QMessageBox> box(NewBlockFlow::createRefusal(parent, reason, offerSignIn));
    box->exec();
    const QString clicked = clickedName(*box);
    return clicked == QLatin1String("here")     ? NewBlockFlow::RefusalChoice::here
           : clicked == QLatin1String("signIn") ? NewBlockFlow::RefusalChoice::signIn
                                                : NewBlockFlow::RefusalChoice::cancel;
}

// The name given here is what the exec functions compare with, so a renamed button must be changed
// in both places, or its click counts as cancel.
void addButton(QMessageBox& box, const QString& text, QMessageBox::ButtonRole role,
               const char* name) {
    box.addButton(text, role)->setObjectName(QString::fromLatin1(name));
}

} // namespace

// The palette becomes the QObject parent, while the document, state and saved blocks are held by
// reference and must outlive this object.
NewBlockFlow::NewBlockFlow(QvnDocument& document, EditorState& state, SavedBlocks& saved,
                           QWidget* palette)
    : QObject(palette), m_document(document), m_state(state),
      m_saved(saved), m_dialogs{execScopeQuestion, execRefusal} {}

QWidget* NewBlockFlow::palette() const {
    return qobject_cast<QWidget*>(parent());
}

void NewBlockFlow::start(Kind kind) {
    switch (m_dialogs.askScope(palette(), kind)) {
    case ScopeChoice::here:
        createHere(kind);
        break;
    case ScopeChoice::forAll:
        createForAll(kind);
        break;
    case ScopeChoice::cancel:
        break;
    }
}

void NewBlockFlow::createHere(Kind kind) {
    create(kind, false);
}

void NewBlockFlow::createForAll(Kind kind) {
    // A reason present means saving for all projects is not possible now, and nothing has been
    // created yet. Sign-in is offered only when nobody is signed in, since it would not help with
    // other reasons.
    if (const std::optional<QString> reason = m_saved.unavailableReason()) {
        switch (m_dialogs.refuse(palette(), *reason, !m_saved.signedIn())) {
        case RefusalChoice::here:
            createHere(kind);
            break;
        case RefusalChoice::signIn:
            // Only the request is emitted: the flow ends here, and the block is not created after
            // the sign-in.
            emit accountWindowRequested();
            break;
        case RefusalChoice::cancel:
            break;
        }
        return;
    }
    create(kind, true);
}

void NewBlockFlow::create(Kind kind, bool everywhere) {
    // For a custom block nothing is added to the document here; the scope travels in the edit
    // target.
    if (kind == Kind::custom) {
        CustomBlockTarget target;
        target.everywhere = everywhere;
        m_state.setCustomBlockEdit(target);
        return;
    }
    const QString name = createMacroPage();
    if (everywhere) {
        // A failed upload leaves an ordinary macro of the project; the saved blocks' message
        // line says why.
        m_saved.save(name, m_document, [](bool) {});
    }
}

// The page and its blocks are added to the live project, then registered together, so one undo
// takes back all of them.
QString NewBlockFlow::createMacroPage() {
    QvnProject& project = m_document.project();
    std::set<std::string> captions;
    for (const QvnPage& page : project.pages()) {
        captions.insert(page.caption());
    }
    // With "*Makro1" and "*Makro3" present, the search stops at n = 2. It terminates because the
    // set of captions is finite.
    int n = 1;
    while (captions.contains("*Makro" + std::to_string(n))) {
        ++n;
    }
    const std::string caption = "*Makro" + std::to_string(n);

    // The copy must be taken before the page is added, as it is the state that undo returns to.
    XmlNodePtr before = project.root()->copy();
    project.addPage(caption);
    for (const PagePoint at : {PagePoint{40, 40}, PagePoint{40, 200}, PagePoint{600, 40}}) {
        project.addMacroIOBlock(caption, at, BlockCatalog::shared());
    }
    m_document.registerUndo(std::move(before), QStringLiteral("Nové makro"));
    const QString shown = QString::fromStdString(caption);
    m_state.setPage(shown);
    // The caption without its leading "*" is the macro name, so "*Makro2" returns "Makro2", the
    // form passed on to the saved blocks.
    return shown.mid(1);
}

QMessageBox* NewBlockFlow::createScopeQuestion(QWidget* parent, Kind kind) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(kind == Kind::macro ? QStringLiteral("Nové makro")
                                            : QStringLiteral("Nový vlastní blok"));
    box->setText(box->windowTitle());
    box->setInformativeText(QStringLiteral("Blok pro všechny projekty se uloží do Tarvik Cloudu "
                                           "pod tvým účtem a uvidíš ho v knihovně každého "
                                           "projektu."));
    addButton(*box, QStringLiteral("Jen pro tento projekt"), QMessageBox::AcceptRole, "here");
    addButton(*box, QStringLiteral("Pro všechny moje projekty (Moje bloky)"),
              QMessageBox::AcceptRole, "forAll");
    addButton(*box, QStringLiteral("Zrušit"), QMessageBox::RejectRole, "cancel");
    return box;
}

// Without the sign-in button the choices are to create the block here or to cancel.
QMessageBox* NewBlockFlow::createRefusal(QWidget* parent, const QString& reason, bool offerSignIn) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Blok pro všechny projekty"));
    box->setText(box->windowTitle());
    box->setInformativeText(reason);
    box->setTextFormat(Qt::PlainText);
    addButton(*box, QStringLiteral("Vytvořit jen pro tento projekt"), QMessageBox::AcceptRole,
              "here");
    if (offerSignIn) {
        addButton(*box, QStringLiteral("Přihlásit se…"), QMessageBox::ActionRole, "signIn");
    }
    addButton(*box, QStringLiteral("Zrušit"), QMessageBox::RejectRole, "cancel");
    return box;
}

} // namespace tarvik
