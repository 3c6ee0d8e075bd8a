// The web page holdsync.html (the web preset's build), which the packages install with the
// tool: `holdsync --web` tells where it is, to be opened in a browser.
#pragma once

#include <string>

// The page installed with this tool (in the share folder beside its bin folder), or, for a
// tool run from a build tree, the web build's page; "" when there is neither, with the places
// looked at in `looked`.
std::string FindWebPage(std::string& looked);
