#pragma once

#include "Item.h"
#include "Local.h"

#include <QPair>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <functional>

class FavoriteButton;
class LibraryButton;
class LibraryStore;
class QGridLayout;
class QVBoxLayout;
class ToneLabel;

// A plain text field that grows from one to `maxLines` lines as its text
// wraps; Return does not break the line.
class GrowingTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextField(const QString &text, const QFont &font, int maxLines, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(40, height()); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    int maxLines_;
};

// The library window's inspector column for one item: kind and close
// button, the title and note saved as they are typed, the preview, the
// actions, the recognised text, the generated description and the details.
class InspectorView : public QScrollArea {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // Starts editing the item's own title and note; writes nothing until
    // they change.
    InspectorView(LibraryStore &library, const Item &item, Action onClose, Action onDelete,
                  QWidget *parent = nullptr);

    const Item &item() const { return item_; }
    // The host's latest copy of the shown item (same id): everything but
    // the title and note being edited follows it.
    void setItem(const Item &item);

    bool copied() const { return copied_; }
    QPlainTextEdit *titleField() const { return titleField_; }
    QPlainTextEdit *noteEditor() const { return noteEditor_; }
    LibraryButton *copyButton() const { return copyButton_; }

    // "Snip" for snips, else the kind's label.
    static QString headerText(const Item &item);
    // The details grid's rows: label and value.
    static QList<QPair<QString, QString>> details(const Item &item);
    // Whether the preview plays the asset as an animation.
    static bool playsAnimation(const Item &item);

    static constexpr int copiedMilliseconds = 1200;

private:
    QWidget *makePreview();
    QWidget *section(const QString &title, QWidget *content);
    void copy();
    void refreshFavorite();
    void refreshRecognizedText();
    void refreshDescription();
    void refreshDetails();

    LibraryStore &library_;
    Item item_;
    Action onClose_;
    Action onDelete_;
    Local<QString> note_;
    Local<QString> title_;
    Local<bool> copied_;

    QVBoxLayout *column_;
    GrowingTextField *titleField_;
    QPlainTextEdit *noteEditor_;
    LibraryButton *copyButton_;
    FavoriteButton *favoriteButton_;
    QWidget *previewText_ = nullptr;
    QWidget *ocrSection_ = nullptr;
    QWidget *ocrContent_ = nullptr;
    QWidget *descriptionSection_ = nullptr;
    ToneLabel *descriptionText_ = nullptr;
    QGridLayout *detailsGrid_;
    int ocrState_ = -1;
};
