#pragma once

// The text view of article windows and of the dialogs that show received text. Jobs fill
// it through its MLM_ messages (platform/Messages.h), which run on the window thread; a job keeps
// only the view's WindowHandle, so once the view is gone every message returns 0 at once.
//
// Documents are shown the way Gopher users need them: in a fixed-pitch font, without word
// wrap, with every blank kept (documents are laid out in columns and drawn in ASCII art),
// and with tab stops every eight columns. Inserted bytes are decoded for the screen, UTF-8
// where valid and Latin-1 otherwise; files on disk keep the server's bytes.

#include "platform/DisplayText.h"
#include "platform/Messages.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>

#include <string_view>

class TextView : public QPlainTextEdit, public MessageTarget {
public:
    explicit TextView(QWidget *parent = nullptr);
    ~TextView() override;

    MsgResult handleMessage(const ReceivedMessage &message) override;

    // Inserts document bytes at the cursor, decoded for the screen; the cursor ends behind.
    void insertBytes(std::string_view bytes);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateTabStops();
    void avoidShaping();
    MsgResult deleteText(long from, long count);
    void insertChunk(std::string_view bytes);
    void setSelection(long anchorAt, long positionAt);
    void beginLoad();
    void insertLoaded(std::string_view bytes);
    void endLoad();
    void endLoadSelection(int anchor, int position);
    void repaintFrom(int line);
    QString groupLines(QString text);
    static void countLines(QTextBlock block, bool fresh);
    void forgetLineCounts(int position, int added);

    // While a job loads the view (refresh off), its text goes in chunk by chunk at the end
    // of the document through a cursor of its own, so the view shows the document from the
    // first chunk on and the person can read, scroll and move the cursor meanwhile. An
    // insert at the end costs time in proportion to the chunk, not to the document.
    bool loading_ = false;
    QTextCursor loadCursor_;
    // Where the person's cursor stood when the load began; the load leaves it there.
    int loadStart_ = 0;
    // Characters and lines of the last block so far.
    qsizetype loadBlockLength_ = 0;
    int loadBlockLines_ = 0;
    // The load's own insert is under way; other changes are edits.
    bool inserting_ = false;
};
