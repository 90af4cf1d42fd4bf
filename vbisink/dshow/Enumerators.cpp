// The pin and media-type enumerators (see Enumerators.h): one snapshot
// enumerator, told by a small policy how an item is handed out and how a
// handed-out item is taken back when Next fails half way.
#include "Enumerators.h"

#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "SingleInterfaceObject.h"

namespace {

// Each pin goes out with one added reference, which the caller then owns; TakeBack drops that
// reference again when Next has to undo a partly filled batch.
struct PinPolicy {
  using Item = ComPtr<IPin>;
  using Out = IPin*;
  static HRESULT HandOut(const Item& pin, Out* out) noexcept {
    *out = pin.Get();
    (*out)->AddRef();
    return S_OK;
  }
  static void TakeBack(Out pin) noexcept { pin->Release(); }
};

// Each media type goes out as a fresh task-memory copy, so callers never share a format block with
// the snapshot. A failed copy gives E_OUTOFMEMORY, and Next then frees the copies it already
// handed out in that call.
struct MediaTypePolicy {
  using Item = CMediaType;
  using Out = AM_MEDIA_TYPE*;
  static HRESULT HandOut(const Item& type, Out* out) noexcept {
    *out = type.CreateTaskMemCopy();
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static void TakeBack(Out type) noexcept { DeleteTaskMemMediaType(type); }
};

// The item vector is immutable and shared through shared_ptr between an enumerator and its clones.
// Only the position belongs to each object, and only the position needs the lock.
template <class TEnum, class TPolicy>
class CSnapshotEnum final : public CSingleInterfaceObject<TEnum> {
 public:
  using Item = typename TPolicy::Item;
  using Out = typename TPolicy::Out;
  using Snapshot = std::shared_ptr<const std::vector<Item>>;

  CSnapshotEnum(Snapshot items, size_t position) noexcept : m_items(std::move(items)), m_position(position) {}

  STDMETHODIMP Next(ULONG count, Out* items, ULONG* fetched) noexcept override {
    // A null `fetched` is allowed only for a one-item request, because then the result code alone
    // tells whether the item came.
    if (!items || (!fetched && count != 1)) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    ULONG done = 0;
    // The loop stops when `count` items are out or at the end of the snapshot. For example, with 5
    // items, position 3 and count 4, it hands out 2 items, sets fetched to 2 and returns S_FALSE.
    for (; done < count && m_position < m_items->size(); ++done, ++m_position) {
      const HRESULT hr = TPolicy::HandOut((*m_items)[m_position], &items[done]);
      if (FAILED(hr)) {
        // All or nothing: take back what was handed out, keep the position.
        for (ULONG n = 0; n < done; ++n) {
          TPolicy::TakeBack(items[n]);
          items[n] = nullptr;
        }
        // The position was advanced once per item already handed out, and not for the failing
        // item, so subtracting `done` puts it back where the call started.
        m_position -= done;
        if (fetched) *fetched = 0;
        return hr;
      }
    }
    if (fetched) *fetched = done;
    // A count of 0 fetches nothing and still returns S_OK.
    return done == count ? S_OK : S_FALSE;
  }

  STDMETHODIMP Skip(ULONG count) noexcept override {
    std::lock_guard<std::mutex> guard(m_lock);
    // The position never passes the size, so this subtraction cannot wrap.
    const size_t left = m_items->size() - m_position;
    if (count > left) {
      m_position = m_items->size();
      return S_FALSE;
    }
    m_position += count;
    return S_OK;
  }

  STDMETHODIMP Reset() noexcept override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_position = 0;
    return S_OK;
  }

  STDMETHODIMP Clone(TEnum** ppEnum) noexcept override {
    if (!ppEnum) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *ppEnum = new (std::nothrow) CSnapshotEnum(m_items, m_position);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
  }

 private:
  // The destructor is private, so the object cannot be deleted or put on the stack from outside
  // the class.
  ~CSnapshotEnum() override = default;

  const Snapshot m_items;
  std::mutex m_lock;  // guards m_position
  size_t m_position;
};

template <class TEnum, class TPolicy>
HRESULT CreateSnapshotEnum(std::vector<typename TPolicy::Item> items, TEnum** ppEnum) noexcept {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  try {
    // Both make_shared and new can throw bad_alloc; either way `*ppEnum` stays null and
    // E_OUTOFMEMORY is returned.
    auto snapshot = std::make_shared<const std::vector<typename TPolicy::Item>>(std::move(items));
    *ppEnum = new CSnapshotEnum<TEnum, TPolicy>(std::move(snapshot), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

HRESULT CreatePinEnumerator(std::vector<ComPtr<IPin>> pins, IEnumPins** ppEnum) noexcept {
  return CreateSnapshotEnum<IEnumPins, PinPolicy>(std::move(pins), ppEnum);
}

HRESULT CreateMediaTypeEnumerator(std::vector<CMediaType> types, IEnumMediaTypes** ppEnum) noexcept {
  return CreateSnapshotEnum<IEnumMediaTypes, MediaTypePolicy>(std::move(types), ppEnum);
}
