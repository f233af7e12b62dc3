/*
 * Lists a project's stored versions and shows how the chosen one differs from the current content.
 * The first show starts a chain: versions(), then currentContent(), then select(), which leads to
 * loadChanges() and a comparison. Results go into members, and refresh() derives the visible pane,
 * buttons and lines from them, so a change of state needs a refresh() to be seen. Restoring and
 * copying both go through workOnVersion(), which disables their buttons during the work. The
 * operations' callbacks check a QPointer before touching the sheet, since it may be gone by then.
 */
#include "cloud/CloudHistorySheet.h"

#include "account/TarvikAccount.h"
#include "catalog/BlockCatalog.h"
#include "cloud/CloudColors.h"
#include "cloud/CloudOperations.h"
#include "cloud/CloudTexts.h"
#include "project/ProjectHistory.h"
#include "project/QvnProject.h"
#include "sheets/DiffLineText.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

// The values are the stack's indexes, so their order must match the addWidget() calls on m_detail
// in the constructor.
enum Page { placeholderPage, progressPage, changesPage };

QString shortDateTime(ServiceDate date) {
    // Czech format whatever the system's language; the count is taken as seconds since the epoch
    // and shown in local time.
    return QLocale(QLocale::Czech, QLocale::Czechia)
        .toString(QDateTime::fromSecsSinceEpoch(date.time_since_epoch().count()).toLocalTime(),
                  QLocale::ShortFormat);
}

// Callers keep this inside a try block, so that an exception from reading the bytes ends up in the
// problem line.
std::shared_ptr<const QvnProject> projectOf(const std::vector<std::uint8_t>& bytes) {
    return std::make_shared<const QvnProject>(QvnProject::read(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

QLabel* colouredLine(const QColor& color) {
    auto* label = new QLabel;
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

CloudHistorySheet::CloudHistorySheet(TarvikIDClient::CloudProject project,
                                     CloudOperations& operations, QWidget* parent)
    : QDialog(parent), m_project(std::move(project)), m_operations(operations),
      m_list(new QListWidget), m_detail(new QStackedWidget), m_placeholder(new QLabel),
      m_heading(new QLabel), m_lines(new QVBoxLayout),
      m_restore(new QPushButton(QStringLiteral("Obnovit tuto verzi"))),
      m_copy(new QPushButton(QStringLiteral("Otevřít jako kopii"))),
      m_messageLine(colouredLine(cloudSuccessColor())),
      m_problemLine(colouredLine(cloudWarningColor())) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Historie verzí"));
    setFixedWidth(780);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* title =
        new QLabel(QStringLiteral("Historie verzí – ") + QString::fromStdString(m_project.name));
    // A label guesses the format of its text by default; a project name with tags in it must
    // appear as typed.
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    title->setFont(bold);
    column->addWidget(title);
    auto* explanation = new QLabel(QStringLiteral(
        "Každé odeslání do Tarvik Cloudu je verze. Obnovená verze se stane nejnovější, "
        "ostatní zůstanou."));
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(explanation);

    auto* main = new QHBoxLayout;
    main->setSpacing(12);
    m_list->setFixedWidth(260);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    main->addWidget(m_list);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_detail->addWidget(m_placeholder);
    auto* progress = new QProgressBar;
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    auto* progressPane = new QWidget;
    auto* progressColumn = new QVBoxLayout(progressPane);
    progressColumn->addStretch();
    progressColumn->addWidget(progress, 0, Qt::AlignCenter);
    progressColumn->addStretch();
    m_detail->addWidget(progressPane);
    auto* changesPane = new QWidget;
    auto* changesColumn = new QVBoxLayout(changesPane);
    changesColumn->setContentsMargins(0, 0, 0, 0);
    changesColumn->setSpacing(8);
    QFont headline = m_heading->font();
    headline.setBold(true);
    m_heading->setFont(headline);
    changesColumn->addWidget(m_heading);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* linesHolder = new QWidget;
    linesHolder->setLayout(m_lines);
    m_lines->setSpacing(3);
    m_lines->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(linesHolder);
    changesColumn->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addWidget(m_copy);
    buttons->addStretch();
    changesColumn->addLayout(buttons);
    m_detail->addWidget(changesPane);
    main->addWidget(m_detail, 1);
    auto* mainHolder = new QWidget;
    mainHolder->setLayout(main);
    // A fixed height keeps the sheet from changing size when the panes switch.
    mainHolder->setFixedHeight(360);
    main->setContentsMargins(0, 0, 0, 0);
    column->addWidget(mainHolder);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_messageLine);
    bottom->addWidget(m_problemLine);
    bottom->addStretch();
    auto* close = new QPushButton(QStringLiteral("Zavřít"));
    close->setDefault(true);
    close->setAutoDefault(true);
    // In a dialog an auto-default button takes over Enter while it has the focus. With this off,
    // Enter stays with closing and does not restore or copy.
    m_restore->setAutoDefault(false);
    m_copy->setAutoDefault(false);
    bottom->addWidget(close);
    column->addLayout(bottom);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // buildList() clears and reselects rows, which fires this signal too; without the flag it
        // would call select() and so buildList() again.
        if (m_filling) {
            return;
        }
        // A row is an index into m_versions, as buildList() adds one item per version in order.
        // Row -1, no current row, becomes no choice.
        select(row >= 0 && row < static_cast<int>(m_versions.size())
                   ? std::optional(m_versions[static_cast<std::size_t>(row)].revision)
                   : std::nullopt);
    });
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (m_selected) {
            restore(*m_selected);
        }
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_selected) {
            openAsCopy(*m_selected);
        }
    });
    refresh();
}

CloudHistorySheet::~CloudHistorySheet() = default;

QString CloudHistorySheet::copyName(const QString& projectName, const QString& stamp) {
    const QString name = projectName + QStringLiteral(" (verze z ") + stamp + u')';
    // At most 120 UTF-16 units, cut from the end. A name of 40 with a stamp of 16 makes 40 + 10 +
    // 16 + 1 = 67 and stays whole.
    return name.left(120);
}

void CloudHistorySheet::setProblem(const std::exception_ptr& error) {
    m_problem = TarvikAccount::errorMessage(error);
}

void CloudHistorySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown, but the chain of requests starts only
    // once.
    if (!m_started) {
        m_started = true;
        load();
    }
}

void CloudHistorySheet::load() {
    QPointer<CloudHistorySheet> self(this);
    m_operations.versions(m_project.id, [self](Outcome<std::vector<CloudLibrary::Version>> got) {
        if (!self) {
            return;
        }
        if (!got.ok()) {
            self->setProblem(got.error);
            self->refresh();
            return;
        }
        self->m_versions = std::move(*got.value);
        self->buildList();
        self->refresh();
        self->m_operations.currentContent(self->m_project.id, [self](Outcome<Bytes> content) {
            if (!self) {
                return;
            }
            try {
                if (!content.ok()) {
                    std::rethrow_exception(content.error);
                }
                self->m_current = projectOf(*content.value);
            } catch (...) {
                self->setProblem(std::current_exception());
                self->refresh();
                return;
            }
            const auto& versions = self->m_versions;
            // Picks the second entry, the version before the current one, so the sheet opens with
            // the latest step: revisions 9, 8, 7 select 8. A single version selects itself, and an
            // empty list nothing.
            self->select(versions.size() >= 2 ? std::optional(versions[1].revision)
                         : versions.empty()   ? std::nullopt
                                              : std::optional(versions[0].revision));
        });
    });
}

void CloudHistorySheet::select(std::optional<std::int64_t> revision) {
    // Choosing the same revision again keeps the comparison that is there. m_selected must be set
    // before buildList(), which marks the row by it.
    const bool changed = revision != m_selected;
    m_selected = revision;
    buildList();
    refresh();
    if (changed) {
        loadChanges();
    }
}

// Drops done when the sheet is gone, so done may use the sheet. A cached version answers before
// this method returns and a fetched one through the operation's callback, so callers set their own
// state before calling.
void CloudHistorySheet::versionData(std::int64_t revision,
                                    std::function<void(Outcome<Bytes>)> done) {
    const auto cached = m_data.find(revision);
    if (cached != m_data.end()) {
        done({cached->second, nullptr});
        return;
    }
    QPointer<CloudHistorySheet> self(this);
    m_operations.versionData(m_project.id, revision,
                             [self, revision, done = std::move(done)](Outcome<Bytes> got) {
                                 if (!self) {
                                     return;
                                 }
                                 if (got.ok()) {
                                     // Copied here because the next step moves the outcome on to
                                     // done. Failures are not kept, so a later request for the
                                     // version asks again.
                                     self->m_data[revision] = *got.value;
                                 }
                                 done(std::move(got));
                             });
}

// Compares the chosen version with m_current and puts the result into m_changes. Clearing
// m_changes first brings up the progress pane for a choice. done may be empty; it runs after
// success, after failure and when there is nothing to compare, but not once the sheet is gone.
// restore() needs that to end its working state.
void CloudHistorySheet::loadChanges(std::function<void()> done) {
    m_changes.reset();
    refresh();
    const auto finish = [done] {
        if (done) {
            done();
        }
    };
    if (!m_selected || !m_current) {
        finish();
        return;
    }
    // Remembers what the answer belongs to. If 5 is chosen and then 3 before 5 arrives, m_selected
    // is 3 by then and the late result for 5 is dropped, not shown under the wrong version.
    const std::int64_t kept = *m_selected;
    QPointer<CloudHistorySheet> self(this);
    versionData(kept, [self, kept, finish](Outcome<Bytes> got) {
        if (!self) {
            return;
        }
        try {
            if (!got.ok()) {
                std::rethrow_exception(got.error);
            }
            const auto older = projectOf(*got.value);
            // A comparison that ends after another choice is of no use any more.
            if (self->m_selected == kept && self->m_current) {
                // The older project comes first, so the lines tell the way from the chosen version
                // to the current one.
                self->m_changes =
                    ProjectHistory::changes(*older, *self->m_current, BlockCatalog::shared());
            }
        } catch (...) {
            self->setProblem(std::current_exception());
        }
        self->refresh();
        finish();
    });
}

void CloudHistorySheet::fail(const QString& text) {
    m_problem = text;
    m_working = false;
    refresh();
}

// Fetches a version's bytes for restore() and openAsCopy() with their buttons disabled. A failed
// fetch is finished here through fail(); otherwise use takes over and has to see that m_working is
// cleared at its end. use is called only while the sheet exists, so it may dereference its pointer
// without a check of its own.
void CloudHistorySheet::workOnVersion(std::int64_t revision, std::function<void(Bytes)> use) {
    m_working = true;
    refresh();
    QPointer<CloudHistorySheet> self(this);
    versionData(revision, [self, use = std::move(use)](Outcome<Bytes> got) {
        if (!self) {
            return;
        }
        if (!got.ok()) {
            self->fail(TarvikAccount::errorMessage(got.error));
            return;
        }
        use(std::move(*got.value));
    });
}

void CloudHistorySheet::restore(std::int64_t revision) {
    m_message.reset();
    m_problem.reset();
    QPointer<CloudHistorySheet> self(this);
    workOnVersion(revision, [self, revision](Bytes content) {
        self->m_operations.restoreVersion(
            self->m_project, content, [self, revision, content](std::optional<QString> refusal) {
                if (!self) {
                    return;
                }
                if (refusal) {
                    self->fail(*refusal);
                    return;
                }
                // Set before the list is fetched again, so it shows even when that fetch fails,
                // next to the problem.
                self->m_message = QStringLiteral("Verze ") + QString::number(revision) +
                                  QStringLiteral(" je teď aktuální.");
                self->m_data.clear();
                self->m_operations.versions(
                    self->m_project.id,
                    [self, content](Outcome<std::vector<CloudLibrary::Version>> listed) {
                        if (!self) {
                            return;
                        }
                        if (!listed.ok()) {
                            self->fail(TarvikAccount::errorMessage(listed.error));
                            return;
                        }
                        self->m_versions = std::move(*listed.value);
                        try {
                            // The restored bytes are the current content now, which saves asking
                            // for it as load() does.
                            self->m_current = projectOf(content);
                        } catch (...) {
                            self->fail(TarvikAccount::errorMessage(std::current_exception()));
                            return;
                        }
                        // Set directly and not through select(), which would start a comparison
                        // without the callback that ends the work. If the new list begins with 10
                        // after restoring 4, 10 is chosen while the message speaks of 4.
                        self->m_selected = self->m_versions.empty()
                                               ? std::nullopt
                                               : std::optional(self->m_versions[0].revision);
                        self->buildList();
                        // The buttons stay disabled until the comparison ends, whether it succeeds
                        // or not.
                        self->loadChanges([self] {
                            if (self) {
                                self->m_working = false;
                                self->refresh();
                            }
                        });
                    });
            });
    });
}

void CloudHistorySheet::openAsCopy(std::int64_t revision) {
    QPointer<CloudHistorySheet> self(this);
    workOnVersion(revision, [self, revision](Bytes content) {
        const auto version =
            std::ranges::find(self->m_versions, revision, &CloudLibrary::Version::revision);
        // The name carries the version's date; if the list does not have the revision, its number
        // stands in, as in "(verze z 4)".
        const QString stamp = version != self->m_versions.end() ? shortDateTime(version->createdAt)
                                                                : QString::number(revision);
        self->m_operations.create(copyName(QString::fromStdString(self->m_project.name), stamp),
                                  content, true, [self](bool created) {
                                      if (!self) {
                                          return;
                                      }
                                      self->m_working = false;
                                      if (created) {
                                          self->accept();
                                          return;
                                      }
                                      self->m_problem = self->m_operations.errorText();
                                      self->refresh();
                                  });
    });
}

void CloudHistorySheet::buildList() {
    m_filling = true;
    m_list->clear();
    for (std::size_t i = 0; i < m_versions.size(); ++i) {
        const auto& version = m_versions[i];
        QStringList facts{QStringLiteral("verze ") + QString::number(version.revision)};
        if (version.device) {
            facts.append(QString::fromStdString(*version.device));
        }
        facts.append(byteCountText(version.size));
        QString first = shortDateTime(version.createdAt);
        if (i == 0) {
            first += QStringLiteral("  aktuální");
        }
        auto* item = new QListWidgetItem(first + u'\n' + facts.join(QStringLiteral(" · ")));
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(version.revision));
        m_list->addItem(item);
        if (m_selected == version.revision) {
            m_list->setCurrentItem(item);
        }
    }
    if (!m_selected) {
        m_list->setCurrentRow(-1);
    }
    m_filling = false;
}

void CloudHistorySheet::refresh() {
    const bool isCurrent =
        m_selected && !m_versions.empty() && *m_selected == m_versions.front().revision;
    // The pane follows from two members: without a choice the placeholder, with a choice but no
    // changes the progress, else the lines.
    if (!m_selected) {
        m_placeholder->setText(m_versions.empty() ? QStringLiteral("Načítám verze…")
                                                  : QStringLiteral("Vyber verzi"));
        m_detail->setCurrentIndex(placeholderPage);
    } else if (!m_changes) {
        m_detail->setCurrentIndex(progressPage);
    } else {
        m_heading->setText(isCurrent ? QStringLiteral("Aktuální verze")
                                     : QStringLiteral("Co se od této verze změnilo do aktuální"));
        // takeAt() hands over the layout item only; its widget stays a child of the holder and has
        // to be deleted separately, or old lines would remain visible.
        while (QLayoutItem* item = m_lines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const std::string& line : *m_changes) {
            m_lines->addWidget(diffLineText(QString::fromStdString(line)));
        }
        m_detail->setCurrentIndex(changesPage);
    }
    // The newest version can be opened as a copy but not restored, being current already.
    m_restore->setEnabled(!m_working && !isCurrent);
    m_copy->setEnabled(!m_working);
    m_messageLine->setText(m_message.value_or(QString()));
    m_messageLine->setVisible(m_message.has_value());
    m_problemLine->setText(m_problem.value_or(QString()));
    m_problemLine->setVisible(m_problem.has_value());
}

} // namespace tarvik
