/*
 * Puts a line edit and a browse button side by side with no margins or spacing; the button opens
 * the folder dialog and writes a chosen folder back into the edit.
 */
#include "DirectoryEdit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QWidget(parent), Edit_(new QLineEdit(this)), Browse_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Edit_);
    layout->addWidget(Browse_);
    Browse_->setText(QStringLiteral("..."));
    Browse_->setToolTip(tr("browse for a folder"));
    Browse_->setFocusPolicy(Qt::NoFocus);
    // The button takes no focus, so focus given to this widget goes to the edit.
    setFocusProxy(Edit_);
    connect(Browse_, &QToolButton::clicked, this, &DirectoryEdit::Browse);
}

QString DirectoryEdit::text() const {
    return Edit_->text();
}

void DirectoryEdit::setText(const QString& text) {
    Edit_->setText(text);
}

void DirectoryEdit::Browse() {
    const QString typed = Edit_->text();
    const QString start = QFileInfo(typed).isDir() ? typed : QString();
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("starting directory"), start);
    // Cancel leaves the typed text.
    if (!chosen.isEmpty())
        Edit_->setText(chosen);
}
