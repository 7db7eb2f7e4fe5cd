// The share address: the picture's bytes in the page's own address, in its fragment, so that
// the address is the picture. It follows the picture once the changes pause, never at each key
// or cell: putting an address into the browser's bar takes the browser tens of milliseconds, and
// a long one more. A picture too large for an address gets none; one whose address is long is
// shared by Copy alone, its address left out of the bar and of the field, whose text would take
// the browser longer to lay out than a key may.
import { shareFragment } from "./bytes.mjs";

const $ = (id) => document.getElementById(id);

// How long the changes pause before the address follows them.
export const ADDRESS_PAUSE = 400;
// The longest address put into the browser's bar, and the longest shown in the field (laid out
// in about 10 ms; every drawing's address fits).
export const BAR_LIMIT = 256 * 1024;
const FIELD_LIMIT = 64 * 1024;
// How long "Copied" is shown.
const COPIED_FOR = 2000;

// Where the address of a picture goes (null for a picture too large for one), on the page whose
// address without a fragment is `page`: the address for the bar (without the fragment when the
// picture's is too long for it; null to leave the bar as it was given), whether the field shows
// it, and whether Copy can copy it.
export function addressPlaces(address, page, keepAddress) {
  const bar = keepAddress ? null : address !== null && address.length <= BAR_LIMIT ? address : page;
  return { bar, field: address !== null && address.length <= FIELD_LIMIT, copy: address !== null };
}

export function createShare() {
  let address = null; // the picture's address, once made
  let timer = null;
  let picture = null; // {bytes, keepAddress} waiting for the pause
  let copiedTimer = null;

  // The address of the bytes now, in the field and the bar as far as each takes it.
  function show() {
    clearTimeout(timer);
    timer = null;
    if (picture === null) return;
    const { bytes, keepAddress } = picture;
    picture = null;
    const page = new URL(window.location.href);
    page.hash = "";
    const fragment = shareFragment(bytes, page.href.length);
    address = fragment === null ? null : page.href + fragment;
    const places = addressPlaces(address, page.href, keepAddress);
    const note = $("share-note");
    note.hidden = address !== null;
    $("copy-link").disabled = !places.copy;
    if (address === null) {
      note.textContent = `This picture is too large to share in an address: its ${bytes.length} bytes would ` +
        "make an address longer than a browser follows (2 MiB characters, about 1.5 MB of bytes). " +
        "Share its test.dat instead.";
    }
    $("share-link").value = places.field ? address : "";
    $("share-link").placeholder = places.copy && !places.field
      ? `The address is ${address.length} characters long: Copy copies it whole.` : "";
    if (places.bar !== null && window.location.href !== places.bar) history.replaceState(null, "", places.bar);
    delete document.body.dataset.addressPending;
  }

  // The picture changed: its address follows once the changes pause, or at once when asked
  // for now.
  function follow(bytes, keepAddress, now = false) {
    picture = { bytes, keepAddress };
    // For anyone waiting on the address: it is to follow.
    document.body.dataset.addressPending = "true";
    clearTimeout(timer);
    if (now) show();
    else timer = setTimeout(show, ADDRESS_PAUSE);
  }

  async function copy() {
    show();
    if (address === null) return;
    try {
      await navigator.clipboard.writeText(address);
    } catch (error) {
      const field = document.createElement("textarea");
      field.value = address;
      document.body.append(field);
      field.select();
      document.execCommand("copy");
      field.remove();
    }
    $("copy-status").textContent = "Copied";
    clearTimeout(copiedTimer);
    copiedTimer = setTimeout(() => {
      $("copy-status").textContent = "";
    }, COPIED_FOR);
  }

  $("copy-link").addEventListener("click", copy);
  return { follow };
}
