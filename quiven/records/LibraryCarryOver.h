#pragma once

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"

#include <memory>

namespace quiven {

// A library read again (MPD's database changed) holds new objects for the albums and artists
// it kept. What the views showed is looked up there, so an open pane, a selection or a place
// in a display order follows its item into the new library.

// The album that now holds one of the album's tracks (by persistent identifier), else the
// album of the same artist and title; null when the library no longer has it.
[[nodiscard]] std::shared_ptr<LCiTunesAlbum>
albumInLibrary(const std::shared_ptr<LCiTunesAlbum> &album, const LCiTunesPlaylist &library);
// The artist of the same name; null when the library no longer has one.
[[nodiscard]] std::shared_ptr<LCiTunesArtist>
artistInLibrary(const std::shared_ptr<LCiTunesArtist> &artist, const LCiTunesPlaylist &library);

// The display order carried over: the items still there keep their order (as the new
// objects), the ones gone drop out, and the library's new items follow at the end, in the
// library's order. An empty order stays empty (the view makes a fresh one).
[[nodiscard]] LCiTunesAlbumList albumsCarriedOver(const LCiTunesAlbumList &order,
                                                  const LCiTunesPlaylist &library);
[[nodiscard]] LCiTunesArtistList artistsCarriedOver(const LCiTunesArtistList &order,
                                                    const LCiTunesPlaylist &library);

} // namespace quiven
