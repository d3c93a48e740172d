#include "viewer/markdown/markdown_pictures.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "codec/downscale.h"
#include "codec/image_decoders.h"
#include "codec/premultiply.h"
#include "core/texts.h"
#include "toolkit/font_library.h"
#include "viewer/markdown/markdown_picture_source.h"
#include "viewer/tiled_texture.h"

namespace {

// Reading pictures stops for the frame once this much time went on it (at least one is read).
constexpr double READ_BUDGET_SECONDS = 0.04;
// A picture drawn at a new size is read again at that size once the size has held this long:
// not for every step of a window being dragged wider.
constexpr double RESIZE_SETTLE_SECONDS = 0.3;
// The texture a picture would get at its drawn size may be wider than the one it has by this
// factor before it is read again, and narrower down to this fraction (linear filtering
// without mipmaps breaks lines up below about half).
constexpr float SHARPEN_ABOVE = 1.15f;
constexpr float SHRINK_BELOW = 0.5f;

// The texture size for a picture of `natural` pixels drawn `drawn_width` wide: never larger
// than the picture, at most MARKDOWN_PICTURE_MAX_PIXELS.
MarkdownPictureSize texture_size(MarkdownPictureSize natural, float drawn_width) {
    const double aspect = static_cast<double>(natural.height) / natural.width;
    double width = std::clamp(std::ceil(static_cast<double>(drawn_width)), 1.0, static_cast<double>(natural.width));
    double height = std::max(1.0, std::round(width * aspect));
    const double pixels = width * height;
    if (pixels > static_cast<double>(MARKDOWN_PICTURE_MAX_PIXELS)) {
        const double shrink = std::sqrt(static_cast<double>(MARKDOWN_PICTURE_MAX_PIXELS) / pixels);
        width = std::max(1.0, std::floor(width * shrink));
        height = std::max(1.0, std::floor(height * shrink));
    }
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

void set_size(MarkdownPictures& pictures, std::size_t index, MarkdownPictureSize size) {
    MarkdownPictureSize& current = pictures.sizes[index];
    if (current.width == size.width && current.height == size.height) return;
    current = size;
    ++pictures.generation;
}

void drop_texture(MarkdownPictures& pictures, std::size_t index) {
    MarkdownPicture& picture = pictures.pictures[index];
    if (!picture.texture.valid()) return;
    picture.texture = TiledTexture{};
    pictures.texture_bytes -= picture.texture_bytes;
    picture.texture_bytes = 0;
    std::erase(pictures.resident, static_cast<std::uint32_t>(index));
}

void make_placeholder(MarkdownPictures& pictures, std::size_t index, std::string reason) {
    drop_texture(pictures, index);
    MarkdownPicture& picture = pictures.pictures[index];
    picture.state = PictureState::Placeholder;
    picture.reason = std::move(reason);
    set_size(pictures, index, {});
}

// What reading one picture needs besides the picture.
struct PictureReader {
    Frame& frame;
    MarkdownPictures& pictures;
    const MarkdownModel& model;
    const std::filesystem::path& folder;
    float column_width = 0.0f;
    float scale = 1.0f;

    // Reads picture `index` and uploads it `drawn_width` wide, or, for a picture never read,
    // as wide as it will be drawn (its own width at the zoom, narrowed to the column).
    void read(std::size_t index, float drawn_width) {
        ++pictures.reads;
        const std::string& written = model.links[model.picture_sources[index]];
        const PictureSource source = resolve_picture_source(written, folder);
        if (source.kind != PictureSourceKind::File) {
            make_placeholder(pictures, index, source.kind == PictureSourceKind::Remote ? MARKDOWN_IMAGE_REMOTE : MARKDOWN_IMAGE_NO_PATH);
            return;
        }
        Result<PixelImage> decoded = decode_image_file(source.path);
        if (!decoded) {
            frame.fonts.note_text(decoded.error());  // an operating system's text may be in any script
            make_placeholder(pictures, index, decoded.error());
            return;
        }
        const MarkdownPictureSize natural{decoded.value().width, decoded.value().height};
        MarkdownPicture& picture = pictures.pictures[index];
        if (picture.state != PictureState::Shown) drawn_width = std::min(static_cast<float>(natural.width) * scale, column_width);
        const MarkdownPictureSize target = texture_size(natural, drawn_width);
        const PixelImage image = downscaled(premultiply(std::move(decoded).value()), target.width, target.height);
        drop_texture(pictures, index);
        picture.texture = upload_tiled_texture(frame.textures, "markdown_picture", image);
        picture.texture_bytes = image.pixels.size();
        picture.state = PictureState::Shown;
        picture.resize_since = -1.0;
        pictures.texture_bytes += picture.texture_bytes;
        pictures.resident.push_back(static_cast<std::uint32_t>(index));
        set_size(pictures, index, natural);
    }
};

// Whether a shown picture drawn `drawn_width` wide should be read again at that width: the
// texture it would get then is clearly sharper, or much smaller, than the one it has.
bool wants_new_size(const MarkdownPictures& pictures, std::size_t index, float drawn_width) {
    const auto current = static_cast<float>(pictures.pictures[index].texture.width);
    const auto best = static_cast<float>(texture_size(pictures.sizes[index], drawn_width).width);
    return best > current * SHARPEN_ABOVE || best < current * SHRINK_BELOW;
}

// Gives back the textures of pictures not near the view, those near it longest ago first, until
// all fit the budget.
void keep_within_budget(MarkdownPictures& pictures) {
    while (pictures.texture_bytes > pictures.budget_bytes) {
        const auto oldest = std::min_element(pictures.resident.begin(), pictures.resident.end(), [&](std::uint32_t a, std::uint32_t b) {
            return pictures.pictures[a].last_near < pictures.pictures[b].last_near;
        });
        if (oldest == pictures.resident.end() || pictures.pictures[*oldest].last_near == pictures.updates) return;
        const std::uint32_t index = *oldest;
        drop_texture(pictures, index);
        pictures.pictures[index].state = PictureState::Evicted;
    }
}

}  // namespace

void start_markdown_pictures(MarkdownPictures& pictures, const MarkdownModel& model) {
    const std::size_t count = model.picture_sources.size();
    pictures.pictures.clear();
    pictures.pictures.resize(count);
    pictures.sizes.assign(count, MARKDOWN_PICTURE_ESTIMATE);
    for (std::size_t index = 0; index < count; ++index) {
        if (!is_remote_picture_source(model.links[model.picture_sources[index]])) continue;
        pictures.pictures[index].state = PictureState::Placeholder;
        pictures.pictures[index].reason = MARKDOWN_IMAGE_REMOTE;
        pictures.sizes[index] = {};
    }
    pictures.started = true;
    ++pictures.generation;
}

void update_markdown_pictures(Frame& frame, MarkdownPictures& pictures, const MarkdownModel& model, const std::filesystem::path& folder,
                              float column_width, float scale) {
    ++pictures.updates;
    std::stable_partition(pictures.nearby.begin(), pictures.nearby.end(), [](const PictureNear& item) { return item.on_screen; });
    PictureReader reader{frame, pictures, model, folder, column_width, scale};
    const auto started = std::chrono::steady_clock::now();
    const auto out_of_time = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > READ_BUDGET_SECONDS;
    };
    bool read_any = false;
    for (const PictureNear& item : pictures.nearby) {
        if (item.picture < 0 || static_cast<std::size_t>(item.picture) >= pictures.pictures.size()) continue;
        const auto index = static_cast<std::size_t>(item.picture);
        MarkdownPicture& picture = pictures.pictures[index];
        picture.last_near = pictures.updates;
        bool read_now = picture.state == PictureState::Waiting || picture.state == PictureState::Evicted;
        if (picture.state == PictureState::Shown) {
            if (!wants_new_size(pictures, index, item.drawn_width)) {
                picture.resize_since = -1.0;
            } else if (picture.resize_since < 0.0) {
                picture.resize_since = frame.input.time;
            }
            const double settled_at = picture.resize_since + RESIZE_SETTLE_SECONDS;
            if (picture.resize_since >= 0.0 && frame.input.time < settled_at) frame.request_redraw_after(settled_at - frame.input.time);
            read_now = picture.resize_since >= 0.0 && frame.input.time >= settled_at;
        }
        if (!read_now) continue;
        if (read_any && out_of_time()) {
            frame.request_redraw_after(0.0);  // the rest next frame
            continue;
        }
        reader.read(index, item.drawn_width);
        read_any = true;
    }
    keep_within_budget(pictures);
}
