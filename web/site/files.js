// Files the page hands to the operator, and how it tells files apart.

// Downloads bytes under a name, as the browser saves files.
export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// "channels.xlsx" -> "channels".
export function baseName(name, fallback) {
  return name.replace(/\.[^.]*$/, '') || fallback;
}

// What a dropped file is taken for, by its name: a workbook, a TP file, or
// else a TP list (scan tables often have no extension).
export function kindOfFile(name) {
  if (/\.(xlsx|xlsm|xls|ods|fods)$/i.test(name)) return 'workbook';
  if (/\.(bin|dat)$/i.test(name)) return 'tp-file';
  return 'list';
}
