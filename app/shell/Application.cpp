#include "shell/Application.h"

#include "shell/DocumentController.h"
#include "shell/DocumentWindow.h"
#include "shell/EditorOptions.h"
#include "shell/WindowFactory.h"

#include <QApplication>

namespace tarvik {

Application::Application(SettingsStore& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_options(new EditorOptions(settings, this)),
      m_documents(new DocumentController(*this, this)),
      m_singleWindows(WindowFactory::installed().singleWindows(*this)) {}

Application::~Application() {
    // The windows refer to the application; none may outlive it.
    qDeleteAll(m_documents->windows());
}

void Application::openFiles(const QStringList& files) {
    if (!files.isEmpty()) {
        m_documents->openFiles(files);
    }
    const QList<DocumentWindow*> windows = m_documents->windows();
    if (windows.isEmpty()) {
        // None of the files could be read (each said why): the user still gets a window instead
        // of a process that runs with nothing to show and no way to quit.
        m_documents->newDocument();
        return;
    }
    if (files.isEmpty()) {
        DocumentWindow* last = windows.constLast();
        last->raise();
        last->activateWindow();
    }
}

void Application::quit() {
    if (m_documents->closeAll()) {
        QApplication::quit();
    }
}

} // namespace tarvik
