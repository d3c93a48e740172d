#pragma once
// Every text the viewer shows its user, grouped by where it appears. A text built around
// numbers, names or paths is kept here as its pieces, in order (the comment above them shows
// the whole text with {braces} for what is joined in where it is built).
//
// Each group is a list of TEXT(NAME, "bytes") rows, which become one constant per row,
// `inline constexpr const char* NAME`. The texts the Markdown view draws inside a document
// also form one array, MARKDOWN_VIEW_TEXTS, which the view notes for the font before its
// first frame, so a text added to that group can never be missed there.

// The central area before any file is open.
#define BRISKLET_START_TEXTS(TEXT)                                                                      \
    TEXT(WELCOME_TEXT,                                                                                  \
         "ファイルをドロップするか、コマンドライン引数でパスを指定してください\n"                        \
         "対応形式: 画像 (PNG/JPEG/BMP/GIF/WebP/TIFF/ICO) / テキスト / Markdown / CSV / PDF")

// Loading: the Error document of a file no kind takes ("{prefix}{path}"), and of one that
// changed during every read; the notices of a text file that another program cut short or
// replaced while it was read or shown.
#define BRISKLET_LOADING_TEXTS(TEXT)                                                                          \
    TEXT(UNSUPPORTED_FILE_KIND, "非対応のファイル形式: ")                                                     \
    TEXT(FILE_CHANGED_WHILE_READ, "読み込み中にファイルが変更されました")                                    \
    TEXT(TEXT_FILE_SHRANK, "ファイルが開いた後で短くなりました。失われた部分は表示できません")                \
    TEXT(TEXT_FILE_REPLACED, "ファイルが開いた後で置き換えられました。表示しているのは開いたときの内容です")
// The open file's folder and the file's life: Space / Backspace at either end of the folder
// or on a folder that cannot be read ("{prefix}{reason}"), and reloads (F5, or the file
// changed on disk); a failed one keeps the last good document: "{prefix}{reason}".
#define BRISKLET_FOLDER_TEXTS(TEXT)                                                  \
    TEXT(FIRST_FILE, "最初のファイルです")                                           \
    TEXT(LAST_FILE, "最後のファイルです")                                            \
    TEXT(FOLDER_READ_FAILED, "フォルダを読み込めませんでした: ")                     \
    TEXT(RELOADED, "再読み込みしました")                                             \
    TEXT(RELOAD_FILE_GONE, "ファイルが見つかりません（前の内容を表示しています）")   \
    TEXT(RELOAD_FAILED, "再読み込みできませんでした（前の内容を表示しています）: ")

// Tools: the notices of Ctrl+S (compression) and Ctrl+Shift+S (PDF split). A failed tool's
// text follows its tool's failure prefix.
//   "圧縮したファイルのサイズを確認できませんでした: {name}"
//   "既に十分小さいため圧縮できませんでした（{before} → {after}）"
//   "圧縮完了: {name}  {before} → {after}"
#define BRISKLET_TOOL_TEXTS(TEXT)                                                 \
    TEXT(COMPRESSION_FAILED, "圧縮失敗: ")                                        \
    TEXT(SPLIT_FAILED, "分割保存失敗: ")                                          \
    TEXT(ONLY_JPEG_OR_PNG, "JPEG / PNG ファイルのみ圧縮できます")                 \
    TEXT(COMPRESSED_SIZE_UNKNOWN, "圧縮したファイルのサイズを確認できませんでした: ") \
    TEXT(ALREADY_SMALL, "既に十分小さいため圧縮できませんでした（")               \
    TEXT(ALREADY_SMALL_END, "）")                                                 \
    TEXT(COMPRESSION_DONE, "圧縮完了: ")                                          \
    TEXT(COMPRESSION_DONE_SIZES, "  ")                                            \
    TEXT(SIZE_CHANGE_ARROW, " → ")

// Long work: the progress shown while a load or a tool runs, and the notice of a tool the user
// stopped. "{what} {percent}%", "{what} {done} / {total}ページ", "{what} {done} / {total}" (sizes)
#define BRISKLET_WORK_TEXTS(TEXT)                                 \
    TEXT(LOADING_PROGRESS, "読み込み中…")                         \
    TEXT(COMPRESSING_PROGRESS, "圧縮中…")                         \
    TEXT(SPLITTING_PROGRESS, "分割保存中…")                       \
    TEXT(PROGRESS_GAP, " ")                                       \
    TEXT(PROGRESS_PERCENT, "%")                                   \
    TEXT(PROGRESS_OF, " / ")                                      \
    TEXT(PROGRESS_PAGES, "ページ")                                \
    TEXT(COMPRESSION_CANCELLED, "圧縮をキャンセルしました")       \
    TEXT(SPLIT_CANCELLED, "分割保存をキャンセルしました")

// PDF, opening a file: the Error document and the load notice.
//   "PDF レンダリング失敗: {reason}", "PDF レンダリング失敗: {width} x {height} ピクセルのページは描画できません"
//   "{n}ページ目を読み込めませんでした: {reason}（全{count}ページ中 {kept}を表示）", where {kept} is
//   "1ページ目のみ" or "1〜{n}ページ"
//   "ページ数が上限を超えるため、全{count}ページ中 1〜{shown}ページを表示しています"
#define BRISKLET_PDF_LOAD_TEXTS(TEXT)                                                                             \
    TEXT(PDF_PASSWORD_MESSAGE,                                                                                    \
         "このPDFはパスワードで保護されています。\nこのビューアはパスワード付きPDFの表示に対応していません。")     \
    TEXT(INVALID_PATH_CHARACTERS, "パスに無効な文字が含まれています")                                           \
    TEXT(PDF_LOAD_FAILED, "PDF 読み込み失敗: ")                                                                   \
    TEXT(PDF_NO_PAGES, "PDF にページがありません")                                                                \
    TEXT(PDF_RENDER_FAILED, "PDF レンダリング失敗: ")                                                             \
    TEXT(PDF_PAGE_SIZE_TIMES, " x ")                                                                              \
    TEXT(PDF_PAGE_TOO_LARGE, " ピクセルのページは描画できません")                                                 \
    TEXT(PDF_CUT_SHORT, "ページ目を読み込めませんでした: ")                                                       \
    TEXT(PDF_CUT_SHORT_TOTAL, "（全")                                                                             \
    TEXT(PDF_PAGES_OF, "ページ中 ")                                                                               \
    TEXT(PDF_CUT_SHORT_END, "を表示）")                                                                           \
    TEXT(PDF_CUT_SHORT_FIRST_ONLY, "1ページ目のみ")                                                               \
    TEXT(PDF_CUT_SHORT_FIRST_TO, "1〜")                                                                           \
    TEXT(PDF_CUT_SHORT_PAGES, "ページ")                                                                           \
    TEXT(PDF_PAGE_LIMIT, "ページ数が上限を超えるため、全")                                                        \
    TEXT(PDF_PAGE_LIMIT_PAGES_OF, "ページ中 1〜")                                                                 \
    TEXT(PDF_PAGE_LIMIT_END, "ページを表示しています")

// PDF, a page left unrendered: what its placeholder sheet says instead of its content; the
// notice of it reads "{n}ページ目: {reason}".
#define BRISKLET_PDF_PLACEHOLDER_TEXTS(TEXT)                                                   \
    TEXT(PDF_PAGE_TIME_TEXT, "このページは描画に時間がかかりすぎるため表示していません")       \
    TEXT(PDF_MEMORY_TEXT, "メモリの上限に達したため、このページは表示していません")            \
    TEXT(PDF_ENGINE_ENDED_TEXT, "PDFエンジンが異常終了したため、このページは表示していません")   \
    TEXT(PDF_PAGE_NOTICE_SEPARATOR, "ページ目: ")

// PDF engine: a missing or outdated engine library, and the engine's error codes.
//   "{library} が見つかりません。\nhttps://github.com/bblanchon/pdfium-binaries/releases から\n"
//   "{library} を {program} と同じフォルダに配置してください。", then for a library that lacks
//   an entry point "\n({library path}: {entry} がありません)"
#define BRISKLET_PDF_ENGINE_TEXTS(TEXT)                                                          \
    TEXT(PDF_ENGINE_NOT_FOUND, " が見つかりません。\n"                                           \
                               "https://github.com/bblanchon/pdfium-binaries/releases から\n")   \
    TEXT(PDF_ENGINE_PUT, " を ")                                                                 \
    TEXT(PDF_ENGINE_PUT_BESIDE, " と同じフォルダに配置してください。")                           \
    TEXT(PDF_ENGINE_LACKS_ENTRY, "\n(")                                                          \
    TEXT(PDF_ENGINE_LACKS_ENTRY_END, " がありません)")                                           \
    TEXT(PDF_ERROR_FILE, "ファイルを開けないか、見つかりません (FPDF_ERR_FILE)")                \
    TEXT(PDF_ERROR_FORMAT, "PDF の形式ではないか、壊れています (FPDF_ERR_FORMAT)")              \
    TEXT(PDF_ERROR_PASSWORD, "パスワードが必要か、違います (FPDF_ERR_PASSWORD)")                \
    TEXT(PDF_ERROR_SECURITY, "対応していないセキュリティ方式です (FPDF_ERR_SECURITY)")          \
    TEXT(PDF_ERROR_PAGE, "ページが見つからないか、壊れています (FPDF_ERR_PAGE)")                \
    TEXT(PDF_ERROR_UNKNOWN, "不明なエラー (FPDF_ERR_UNKNOWN)")                                  \
    TEXT(PDF_ENGINE_START_FAILED, "PDFエンジンを起動できません")                                  \
    TEXT(PDF_OPEN_TIME_TEXT, "開くのに時間がかかりすぎるため中止しました")                        \
    TEXT(PDF_ENGINE_CRASHED, "PDFエンジンが異常終了しました")                                      \
    TEXT(PDF_TOOL_TIME_TEXT, "PDFエンジンの応答がないため中止しました")

// PDF tools: compression (pages re-encoded as JPEG) and split (one file per page).
//   "{n}ページ目を描画していないため圧縮できません"
//   "{n}ページ目のコピー失敗: {reason}" and the like for a page of the split
//   "分割保存完了: {folder}/ に {count}ページを保存しました"
#define BRISKLET_PDF_TOOL_TEXTS(TEXT)                                           \
    TEXT(PDF_PAGE_NOT_RENDERED, "ページ目を描画していないため圧縮できません")   \
    TEXT(PDF_CREATE_FAILED, "PDF 作成失敗: ")                                   \
    TEXT(PDF_PAGE_CREATE_FAILED, "ページ作成失敗: ")                            \
    TEXT(PDF_IMAGE_EMBED_FAILED, "画像埋め込み失敗: ")                          \
    TEXT(PDF_PAGE_ADD_FAILED, "ページへの追加失敗: ")                           \
    TEXT(PDF_SAVE_FAILED, "保存失敗: ")                                         \
    TEXT(PDF_PAGE_COPY_FAILED, "ページ目のコピー失敗: ")                        \
    TEXT(PDF_PAGE_GET_FAILED, "ページ目の取得失敗: ")                           \
    TEXT(PDF_PAGE_SAVE_FAILED, "ページ目の保存失敗: ")                          \
    TEXT(SPLIT_DONE, "分割保存完了: ")                                          \
    TEXT(SPLIT_DONE_IN, "/ に ")                                                \
    TEXT(SPLIT_DONE_END, "ページを保存しました")

// CSV: the Error document of a file that holds no record; the notice of a file that could
// not be read to its end while its table was shown: "{reason}（読み込めた{n}行を表示しています）",
// where {reason} is the change, or "ファイルを最後まで読み込めませんでした: {OS error}".
#define BRISKLET_CSV_TEXTS(TEXT)                                            \
    TEXT(EMPTY_CSV_MESSAGE, "空のCSVファイルです")                          \
    TEXT(CSV_FILE_CHANGED, "ファイルが読み込み中に変更されました")          \
    TEXT(CSV_READ_CUT_SHORT, "ファイルを最後まで読み込めませんでした: ")    \
    TEXT(CSV_ROWS_SHOWN, "（読み込めた")                                    \
    TEXT(CSV_ROWS_SHOWN_END, "行を表示しています）")

// Markdown, drawn in the document: list markers before items (bullets by nesting depth, task
// boxes), an image's stand-in for a missing alternative text, the tooltip of a link that may
// not leave the viewer.
#define BRISKLET_MARKDOWN_VIEW_TEXTS(TEXT)                                     \
    TEXT(MARKDOWN_BULLET, "\u2022")                                            \
    TEXT(MARKDOWN_NESTED_BULLET, "\u25E6")                                     \
    TEXT(MARKDOWN_DEEP_BULLET, "\u25AA")                                       \
    TEXT(MARKDOWN_TASK_OPEN, "\u2610")                                         \
    TEXT(MARKDOWN_TASK_DONE, "\u2611")                                         \
    TEXT(MARKDOWN_IMAGE_WITHOUT_TEXT, "(画像)")                                \
    TEXT(MARKDOWN_IMAGE_REMOTE, "外部の画像は読み込みません")                 \
    TEXT(MARKDOWN_IMAGE_NO_PATH, "画像の場所を読み取れません")                \
    TEXT(MARKDOWN_CLOSED_LINK_TOOLTIP, "%s\n(このリンクは開けません)")

// Markdown, the notice of a link that failed to open: "{prefix}{reason}".
#define BRISKLET_MARKDOWN_LINK_TEXTS(TEXT) TEXT(LINK_OPEN_FAILED, "リンクを開けませんでした: ")

// The find bar: the field's hint, "{current} / {total}" (with "…" after it while counting) and
// the word after a step went round an end of the document.
#define BRISKLET_FIND_TEXTS(TEXT)                                          \
    TEXT(FIND_HINT, "検索")                                                \
    TEXT(FIND_COUNT_OF, " / ")                                             \
    TEXT(FIND_COUNTING, "…")                                               \
    TEXT(FIND_WRAPPED_TO_START, "末尾まで検索しました。先頭から続けます")  \
    TEXT(FIND_WRAPPED_TO_END, "先頭まで検索しました。末尾から続けます")

// Status lines, printf formats. File sizes in binary units; the PDF line adds
// "  {degrees}°" for a turned view. A CSV table still being read or sorted adds
// "  読み込み中… {percent}%", "  読み込み後に並べ替え" (a header clicked meanwhile) or "  並べ替え中…";
// a text file still being read shows the share read.
#define BRISKLET_STATUS_TEXTS(TEXT)                                    \
    TEXT(TEXT_STATUS_FORMAT, "%zu行  %.0fpt  %s")                      \
    TEXT(MARKDOWN_STATUS_FORMAT, "%zu行  %s  %.0f%%  %s")              \
    TEXT(MARKDOWN_STATUS_RENDERED, "md")                               \
    TEXT(MARKDOWN_STATUS_SOURCE, "raw")                                \
    TEXT(CSV_STATUS_FORMAT, "%zu行  %zu列  %.0fpt  %s")                \
    TEXT(PDF_STATUS_FORMAT, "%zu / %zuページ  %.0f%%%s  ")             \
    TEXT(PDF_STATUS_TURN, "  ")                                        \
    TEXT(PDF_STATUS_TURN_END, "°")                                     \
    TEXT(FILE_SIZE_MB_FORMAT, "%.1f MB")                               \
    TEXT(FILE_SIZE_KB_FORMAT, "%.1f KB")                               \
    TEXT(FILE_SIZE_BYTES_FORMAT, "%llu B")                             \
    TEXT(CSV_STATUS_PART, "  ")                                        \
    TEXT(CSV_SORT_WAITING, "読み込み後に並べ替え")                     \
    TEXT(CSV_SORTING, "並べ替え中…")                                   \
    TEXT(TEXT_STATUS_READING_FORMAT, "%zu行  %.0fpt  %s  読み込み中… %.0f%%")

// Handing the file to another program (E): "{prefix}{program}）: {reason}" for a tool from
// editor.ini, "{prefix}{reason}" for the desktop's own choice.
#define BRISKLET_EXTERNAL_TEXTS(TEXT)                                     \
    TEXT(EXTERNAL_TOOL_FAILED, "外部ツールを起動できませんでした（")      \
    TEXT(EXTERNAL_TOOL_FAILED_END, "）: ")                                \
    TEXT(DESKTOP_OPEN_FAILED, "既定のアプリで開けませんでした: ")

// Platform: a link refused or not handed to the browser, "{prefix}{url}".
#define BRISKLET_PLATFORM_TEXTS(TEXT) TEXT(CANNOT_OPEN_URL, "URL を開けません: ")

#define BRISKLET_TEXTS(TEXT)                                                                     \
    BRISKLET_START_TEXTS(TEXT) BRISKLET_LOADING_TEXTS(TEXT) BRISKLET_FOLDER_TEXTS(TEXT)          \
    BRISKLET_TOOL_TEXTS(TEXT)                                                                    \
    BRISKLET_WORK_TEXTS(TEXT)                                                                    \
    BRISKLET_PDF_LOAD_TEXTS(TEXT) BRISKLET_PDF_PLACEHOLDER_TEXTS(TEXT) BRISKLET_PDF_ENGINE_TEXTS(TEXT) \
    BRISKLET_PDF_TOOL_TEXTS(TEXT) BRISKLET_CSV_TEXTS(TEXT) BRISKLET_MARKDOWN_VIEW_TEXTS(TEXT)    \
    BRISKLET_MARKDOWN_LINK_TEXTS(TEXT) BRISKLET_FIND_TEXTS(TEXT)                                 \
    BRISKLET_STATUS_TEXTS(TEXT) BRISKLET_EXTERNAL_TEXTS(TEXT) BRISKLET_PLATFORM_TEXTS(TEXT)

#define BRISKLET_TEXT_CONSTANT(name, bytes) inline constexpr const char* name = bytes;
BRISKLET_TEXTS(BRISKLET_TEXT_CONSTANT)
#undef BRISKLET_TEXT_CONSTANT

#define BRISKLET_TEXT_ROW(name, bytes) name,
inline constexpr const char* MARKDOWN_VIEW_TEXTS[] = {BRISKLET_MARKDOWN_VIEW_TEXTS(BRISKLET_TEXT_ROW)};
#undef BRISKLET_TEXT_ROW

#undef BRISKLET_TEXTS
#undef BRISKLET_START_TEXTS
#undef BRISKLET_LOADING_TEXTS
#undef BRISKLET_FOLDER_TEXTS
#undef BRISKLET_TOOL_TEXTS
#undef BRISKLET_WORK_TEXTS
#undef BRISKLET_PDF_LOAD_TEXTS
#undef BRISKLET_PDF_PLACEHOLDER_TEXTS
#undef BRISKLET_PDF_ENGINE_TEXTS
#undef BRISKLET_PDF_TOOL_TEXTS
#undef BRISKLET_CSV_TEXTS
#undef BRISKLET_MARKDOWN_VIEW_TEXTS
#undef BRISKLET_MARKDOWN_LINK_TEXTS
#undef BRISKLET_FIND_TEXTS
#undef BRISKLET_STATUS_TEXTS
#undef BRISKLET_EXTERNAL_TEXTS
#undef BRISKLET_PLATFORM_TEXTS
