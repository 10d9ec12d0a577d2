#pragma once
// Storing what the user picked in the import review, without its window:
// each picked feature saved as a new feature or over the stored feature it
// duplicates (once per stored feature), navigation routes rebuilt through
// stored points, all under one undo item "import user features", in one
// transaction of the store with one update of the summary and one reload of
// the view. A stored feature whose row the import leaves as it was is not
// written again and has nothing to undo, yet counts as replaced. A store
// that refuses a row keeps what was saved before it, and the undo item, the
// counts and the features in memory say exactly that.

#include <string>
#include <vector>

class CUserFeature;
class OrografView;

struct SImportResult {
    int nNew = 0;       // new features saved, navigation routes included
    int nReplaced = 0;  // stored features overwritten
    bool bFailed = false;
};

struct SImportWriter {
    // Overwrite the stored duplicates, or save the duplicates as new features.
    bool bOverwrite = true;
    // Group overrides of every saved feature; empty keeps each one's own.
    std::string strGroup1;
    std::string strGroup2;

    // p_apPicked: the imported features of the picked rows, in row order,
    // each with the id of the stored feature it duplicates (0 for none); a
    // feature saved as new takes the id of its saved copy. Pushes the undo
    // item also when nothing is picked, but not when the store refused the
    // import and has nothing of it. The view has its object manager and
    // options (the import dialog checks both before it offers Import).
    SImportResult Run(OrografView& p_view, const std::vector<CUserFeature*>& p_apPicked) const;
};
