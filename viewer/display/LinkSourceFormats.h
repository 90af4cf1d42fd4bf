// The two clipboard formats through which an application pastes a live
// link: "Link Source", a stream with the link's moniker (saved with its
// class, as OleLoadFromStream reads it back) followed by the object's
// class identifier, and "Link Source Descriptor", the object descriptor of
// the linked object.
#pragma once

#include <ole2.h>

namespace ttx::display {

// Adds both formats to `data` through SetData (the data object takes the
// media).  Nothing is added when the stream or the descriptor cannot be
// made; the failure is returned.
HRESULT AddLinkSource(IDataObject& data, IMoniker& moniker, IOleObject& object);

}  // namespace ttx::display
