#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace tarvik {

/// An update of an extension to tell the user about; one per extension id at a time.
struct ExtensionNotice {
    std::string id;
    std::string title;
    /// The version just installed.
    std::string version;
    std::vector<std::string> changes;

    bool operator==(const ExtensionNotice&) const = default;
};

/// What the ground sees of the extension store, which stands above it: the extensions installed
/// for the account, the update notices and the store sheet. The window layer installs the one
/// store at start-up; until then no extension block is offered. Main thread only.
class ExtensionStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// The installed store; nullptr before one is installed.
    static ExtensionStore* shared();
    static void install(ExtensionStore* store);

    /// The ids of the extensions installed for the signed-in account; empty when signed out.
    virtual std::set<std::string> installed() const = 0;
    /// The display title of an extension id for messages.
    virtual QString title(const std::string& id) const = 0;
    /// Grows whenever the set of registered extension packages changes.
    virtual std::int64_t generation() const = 0;
    virtual const std::vector<ExtensionNotice>& notices() const = 0;
    /// Removes every notice equal to this one.
    virtual void dismissNotice(const ExtensionNotice& notice) = 0;
    /// Opens the store sheet over the window, marking extensions made for other profiles than
    /// the project's.
    virtual void openStore(QWidget* window, const QString& profile) = 0;

signals:
    void installedChanged();
    void generationChanged();
    void noticesChanged();
};

} // namespace tarvik
