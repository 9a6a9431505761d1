#pragma once

// Finding text in a menu window's item list: the Set search and Find Next commands. A find
// looks at each record's display text, in any case and anywhere in the text, forward from
// where it starts; it never wraps around to the first record, so the beep at the end tells
// the user that no further record holds the text. A record found is selected, given the
// cursor and scrolled to just below the top of the list.

class ItemListView;
class QString;
class QWidget;
struct GopherItem;

// How far below the top of the visible list a found record's text starts, in pixels: the
// record stands out at the top instead of touching the edge.
constexpr int kFoundRecordMargin = 4;

// Selects `record`, puts the cursor on it and scrolls it kFoundRecordMargin below the top
// of the visible list (as far as the list can scroll).
void ShowFoundRecord(ItemListView &list, const GopherItem *record);

// Finds `text` from the first record, which is a candidate itself, or after `after`, which
// is not. A record found is shown as above; none beeps and leaves selection and scroll
// position alone. Returns whether a record was found.
bool FindInList(ItemListView &list, const QString &text, const GopherItem *after = nullptr);

// Set search: asks for `searchText` with the search dialog owned by `owner`, then finds it
// from the first record. An empty `searchText` (Cancel, or OK on an empty field) is not
// searched for.
void SetSearchAndFind(ItemListView &list, QWidget *owner);

// Find Next: finds `searchText` after the selected record. Without a selection, or with an
// empty `searchText`, there is nothing to go on from: it beeps and does nothing else.
void FindNext(ItemListView &list);
