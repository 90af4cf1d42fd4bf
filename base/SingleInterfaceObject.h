// CSingleInterfaceObject<TInterface>: the IUnknown of a COM object that
// offers one interface (CMultiInterfaceObject with one entry): free-threaded,
// one identity, deleted with its last reference.  Derived classes start at
// count 1.
#pragma once

#include "MultiInterfaceObject.h"

template <class TInterface>
using CSingleInterfaceObject = CMultiInterfaceObject<TInterface>;
