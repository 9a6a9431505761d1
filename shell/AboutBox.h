#pragma once

#include <QDialog>

// "About Tarvel for OS/2": the program's picture, its name and version. Any way of closing
// it (OK, Enter, Escape) ends it the same way.
class AboutBox : public QDialog {
public:
    explicit AboutBox(QWidget *parent = nullptr);
    void reject() override { done(1); }
    void accept() override { done(1); }
};

void ShowAboutBox(QWidget *owner);

// The picture shown in the About box, drawn here rather than shipped as a file.
QPixmap AboutBitmap();
