#include "config/ConfigNotebook.h"

#include "config/ConfigPages.h"
#include "platform/UiSeams.h"
#include "widgets/CommandActions.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct PageEntry {
    const char *tabText;
    ConfigPage *(*build)(QWidget *parent);
};

// Every tab as wide as the widest: the tabs of a notebook read as one row of equals.
class EvenTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        for (int i = 0; i < count(); ++i)
            size.setWidth(std::max(size.width(), QTabBar::tabSizeHint(i).width()));
        return size;
    }
};

class Notebook : public QTabWidget {
public:
    explicit Notebook(QWidget *parent)
        : QTabWidget(parent) {
        setTabBar(new EvenTabBar(this));
    }
};

template <class P>
ConfigPage *build(QWidget *parent) {
    return new P(parent);
}

constexpr PageEntry kPages[ConfigNotebook::PageCount] = {
    {"~General", build<GeneralConfigPage>},
    {"~File Types", build<FileTypesConfigPage>},
};

} // namespace

// The notebook's help panel, also where F1 leads.
constexpr int kConfigHelpPanel = 103;

ConfigNotebook::ConfigNotebook(QWidget *owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Tarvel Configuration"));
    AddHelpKey(this, kConfigHelpPanel);
    auto *layout = new QVBoxLayout(this);
    notebook_ = new Notebook(this);
    notebook_->setObjectName(QStringLiteral("Configuration"));
    notebook_->setTabPosition(QTabWidget::South);
    for (const PageEntry &entry : kPages) {
        // An empty sheet until the page is first shown: its fields are read only then.
        auto *sheet = new QWidget(notebook_);
        sheet->setLayout(new QVBoxLayout);
        sheet->layout()->setContentsMargins(0, 0, 0, 0);
        // Pages have the colour of entry fields, set off from the dialog around them.
        sheet->setBackgroundRole(QPalette::Base);
        sheet->setAutoFillBackground(true);
        notebook_->addTab(sheet, MenuText(entry.tabText));
    }
    layout->addWidget(notebook_);
    connect(notebook_, &QTabWidget::currentChanged, this, [this](int i) { pageSelected(i); });
    pageSelected(notebook_->currentIndex());
}

ConfigNotebook::~ConfigNotebook() = default;

QWidget *ConfigNotebook::page(Page page) const {
    return pages_[page];
}

void ConfigNotebook::pageSelected(int index) {
    if (index < 0 || index >= PageCount)
        return;
    if (!pages_[index]) {
        QWidget *sheet = notebook_->widget(index);
        pages_[index] = kPages[index].build(sheet);
        sheet->layout()->addWidget(pages_[index]);
    }
    pages_[index]->firstField()->setFocus();
}

void ConfigNotebook::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Focus given before the dialog was visible does not stick.
    QTimer::singleShot(0, this, [this] { pageSelected(notebook_->currentIndex()); });
}

// Escape and the close button both end here.
void ConfigNotebook::done(int result) {
    if (!stored_) {
        stored_ = true;
        for (const ConfigPage *page : pages_) {
            if (page)
                page->store();
        }
    }
    QDialog::done(result);
}

void ShowConfigNotebook(QWidget *owner) {
    ConfigNotebook notebook(owner);
    notebook.exec();
}
