#pragma once
// Which local folders and files a page may have the component read and send to a device: those in
// the storage folders the page set (the customer facts' path keys), and those the host's file
// dialog returned to the user. Paths are compared in their canonical form, so ".." and links cannot
// lead out of them.
#include <string>

#include "interfaces/ICustomerInfoSet.h"

namespace Avcore {

// The path from a page ("\" or "/") in its canonical form; "" when it is empty.
std::string CanonicalLocalPath(const std::string& path);

// True when the path is, or lies inside, a storage folder or a path a file dialog returned.
bool IsPermittedLocalPath(const Partsdeck::ICustomerInfoSet* customer, const std::string& path);

}  // namespace Avcore
