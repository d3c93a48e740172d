# The 1M-row, 7-column CSV of the load and search benchmarks: Japanese names and items,
# quoted fields with commas and doubled quotes; the same bytes on every machine.
# Usage: awk -f bench/sample_table.awk > table.csv
BEGIN {
  split("山田 佐藤 鈴木 高橋 田中 伊藤 渡辺 中村 小林 加藤", family, " ")
  split("太郎 花子 一郎 美咲 健 陽菜 翔 さくら", given, " ")
  split("りんご|みかん|\"ボールペン, 黒\"|緑茶|\"電池 \"\"単3\"\"\"|傘", item, "|")
  print "番号,日付,氏名,商品,数量,金額,メモ"
  seed = 7
  for (row = 1; row <= 1000000; ++row) {
    seed = (seed * 1103515245 + 12345) % 2147483648
    printf "%d,2024-%02d-%02d,%s%s,%s,%d,%d,%s\n", row, seed % 12 + 1, seed % 28 + 1,
      family[seed % 10 + 1], given[int(seed / 10) % 8 + 1], item[int(seed / 80) % 6 + 1],
      seed % 50 + 1, seed % 100000, (seed % 3 == 0 ? "\"要確認, 再送\"" : "済")
  }
}
