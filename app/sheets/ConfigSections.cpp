#include "sheets/ConfigSections.h"

#include "catalog/PlcProfiles.h"
#include "project/QvnProject.h"
#include "sheets/ModuleConfigSheet.h"
#include "sheets/SheetControls.h"
#include "shell/QvnDocument.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarvik::ConfigSections {

namespace {

using namespace SheetControls;

void addCommon(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    const QString type = sheet.blockType();
    QFormLayout* rows = section(form, type);
    ModuleConfigState& state = sheet.state();
    TextBinding name{.get = [&state] { return state.name; },
                     .set = [&state](const QString& text) { state.name = text; }};
    QLineEdit* nameField = textField(name);
    nameField->setObjectName(QStringLiteral("name"));
    rows->addRow(QStringLiteral("Jméno"), nameField);

    const std::optional<QvnModule> module = sheet.module();
    const bool onMacroPage = module && module->page().starts_with('*');
    if (type == QLatin1String("Macro IO") || onMacroPage) {
        return;
    }
    QvnProject& project = sheet.document().project();
    const QString profile =
        QString::fromStdString(project.root()->attribute("PROFILE").value_or(""));
    auto* threads = new QComboBox;
    threads->setObjectName(QStringLiteral("thread"));
    int thread = 0;
    for (const std::string& threadName : threadNames(project)) {
        ++thread;
        threads->addItem(threadLabel(QString::fromStdString(threadName), thread, profile), thread);
    }
    threads->setCurrentIndex(threads->findData(state.thread));
    QObject::connect(threads, &QComboBox::activated, threads, [threads, &state](int index) {
        state.thread = threads->itemData(index).toInt();
    });
    rows->addRow(QStringLiteral("Vlákno"), threads);
}

} // namespace

QString threadLabel(const QString& name, int thread, const QString& profile) {
    const std::optional<std::string> interval = PlcProfiles::shared().value(
        "Thread" + std::to_string(thread) + "Interval", profile.toStdString());
    return name + QStringLiteral(" (") +
           (interval ? QString::fromStdString(*interval) : QStringLiteral("?")) +
           QStringLiteral(" ms)");
}

void addAll(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    addCommon(sheet, form);
}

} // namespace tarvik::ConfigSections
