// The detector list: the link classes whose detectors look for links in the
// page text, in the order each byte is offered to them.  The list a build
// uses is chosen in LinkDetectors.cpp alone (see the README: the build
// option TTX_TEXT_LINK_DETECTORS).  Without it the list is empty and the
// FastText data is the only source of links.
#pragma once

#include <vector>

#include "LinkItem.h"

namespace ttx {

// Makes a fresh link of one class, at reference count 1.
using LinkFactory = CLinkItem* (*)();

// The build's detector list.  Without telephony the telephone-number
// detector is left out (its links could not be dialled).
std::vector<LinkFactory> DetectorList(bool telephonyAvailable);

// Every detector there is: page numbers, e-mail, web and telephone.
std::vector<LinkFactory> AllTextDetectors();

}  // namespace ttx
