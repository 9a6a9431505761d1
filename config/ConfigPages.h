#pragma once

// The notebook's two pages. Each reads its keys when it is built and writes all of them,
// changed or not, when the notebook closes.

#include <QWidget>

#include <vector>

class QCheckBox;
class QLineEdit;

class ConfigPage : public QWidget {
public:
    using QWidget::QWidget;
    // Writes every field of the page to the profile.
    virtual void store() const = 0;
    // The field that gets the focus when the page is shown.
    virtual QWidget *firstField() const = 0;
};

// Options and viewer paths.
class GeneralConfigPage : public ConfigPage {
public:
    explicit GeneralConfigPage(QWidget *parent);
    void store() const override;
    QWidget *firstField() const override;

private:
    std::vector<QCheckBox *> options_;
    std::vector<QLineEdit *> paths_;
};

// The extensions proposed for saved files of each kind.
class FileTypesConfigPage : public ConfigPage {
public:
    explicit FileTypesConfigPage(QWidget *parent);
    void store() const override;
    QWidget *firstField() const override;

private:
    std::vector<QLineEdit *> extensions_;
};
