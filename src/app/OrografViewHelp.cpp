// The main view's help command.

#include "app/HelpAnchors.h"
#include "app/OrografView.h"

void OrografView::OnHelp()
{
    OpenHelpPage(help::kStartPage);
}
