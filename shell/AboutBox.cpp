/*
 * Builds the About dialog: a drawn 96 by 96 picture beside a "Product Information" group holding
 * the name and version, with a centred default OK button below. ShowAboutBox runs it modally and
 * ignores its result.
 */
#include "shell/AboutBox.h"

#include "platform/AppState.h"
#include "platform/UiSeams.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

QPixmap AboutBitmap() {
    // The pixmap starts transparent, so the corners left outside the sky's rounded rect show
    // whatever lies behind the label.
    QPixmap picture(96, 96);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Meadow and sky, with a burrow opening into the ground.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9c, 0xd3, 0xf0));
    p.drawRoundedRect(QRectF(2, 2, 92, 92), 10, 10);
    p.setBrush(QColor(0x5b, 0xa3, 0x3b));
    // The meadow is rounded at the bottom to match the sky; the plain rect over its top 20 pixels
    // (y 56 to 76) squares off its upper corners into a straight horizon.
    p.drawRoundedRect(QRectF(2, 56, 92, 38), 10, 10);
    p.drawRect(QRectF(2, 56, 92, 20));
    p.setBrush(QColor(0x3b, 0x26, 0x14));
    // The burrow is drawn before the head, so the head (y 30 to 70) covers the burrow's upper part
    // (from y 62).
    p.drawEllipse(QRectF(22, 62, 52, 20));
    // A head looking out of it: two ears, eyes and the front teeth.
    p.setBrush(QColor(0xa8, 0x73, 0x45));
    p.drawEllipse(QRectF(30, 30, 36, 40));
    p.drawEllipse(QRectF(28, 28, 10, 10));
    p.drawEllipse(QRectF(58, 28, 10, 10));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(39, 42, 5, 6));
    p.drawEllipse(QRectF(52, 42, 5, 6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(44.5, 56, 3, 5));
    p.drawRect(QRectF(48.5, 56, 3, 5));
    p.setBrush(QColor(0x3b, 0x26, 0x14));
    p.drawEllipse(QRectF(45, 51, 6, 4));
    return picture;
}

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Tarvel for OS/2"));
    AddHelpKey(this, 1); // general help
    auto *bitmap = new QLabel;
    bitmap->setPixmap(AboutBitmap());
    auto *name = new QLabel(QStringLiteral("Tarvel for OS/2"));
    name->setObjectName(QStringLiteral("name"));
    auto *version = new QLabel(QStringLiteral("Version: %1").arg(QLatin1String(kVersionText)));
    version->setObjectName(QStringLiteral("version"));
    // Both labels are plain text, so the name and version are shown exactly as written.
    for (QLabel *label : {name, version}) {
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
    }
    auto *group = new QGroupBox(QStringLiteral("Product Information"));
    auto *texts = new QVBoxLayout(group);
    texts->addWidget(name);
    texts->addWidget(version);

    auto *ok = new QPushButton(tr("OK"));
    ok->setDefault(true);
    // accept() ends the dialog with done(1), the same result that Escape gives through reject().
    connect(ok, &QPushButton::clicked, this, &AboutBox::accept);

    auto *row = new QHBoxLayout;
    row->addWidget(bitmap);
    row->addWidget(group, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignCenter);
}

void ShowAboutBox(QWidget *owner) {
    // exec() blocks until the dialog closes, and the box is destroyed on return.
    AboutBox box(owner);
    box.exec();
}
