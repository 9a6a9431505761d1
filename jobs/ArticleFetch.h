#pragma once

// The article job: makes sure a text item's cache file exists, fetching it from the item's
// server if it does not, and fills the article window's view from it. PopulateTextView is
// also how the Gopher+ information and phone-book jobs show what they received.

#include "jobs/DocumentState.h"
#include "jobs/TextLineTransform.h"

#include <memory>
#include <string>

// Stack the article job asks for.
constexpr std::size_t kArticleJobStackSize = 20000;

// The job body, started with StartJob(FetchArticle, kArticleJobStackSize, state).
void FetchArticle(std::shared_ptr<DocumentState> state);

// Replaces the content of `view` (a TextView) with the file's content, transformed as the
// mode says, and puts the cursor at the start. Runs on a job thread; the view is reached only
// through its messages. A file that cannot be opened leaves the view empty.
void PopulateTextView(const WindowHandle &view, const std::string &fileName, int mode);
