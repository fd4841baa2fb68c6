// The program's data files: the pictures and sounds of the site's archive,
// by name, as loading.js unpacked them. The program reads them through
// handles, as it reads a folder on the desktop (platform/web/data_file.cpp).

// name -> bytes. Tests take a file away or change one before the program
// starts (picotamPage.dataFiles).
export const dataFiles = new Map();

// handle -> { bytes, at }: the open files and where their next read starts.
const opened = new Map();
let nextHandle = 0;

export function openFile(name) {
  const bytes = dataFiles.get(name);
  if (!bytes)
    return -1;
  const handle = nextHandle++;
  opened.set(handle, { bytes, at: 0 });
  return handle;
}

export const fileSize = (handle) => opened.get(handle).bytes.length;

// Copies into `into` what is left of the file, at most its length; returns
// how many bytes it copied.
export function readFile(handle, into) {
  const file = opened.get(handle);
  const piece = file.bytes.subarray(file.at, file.at + into.length);
  into.set(piece);
  file.at += piece.length;
  return piece.length;
}

export const closeFile = (handle) => opened.delete(handle);
