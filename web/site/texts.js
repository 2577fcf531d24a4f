// Counts with their nouns, as the engine writes them ("1 finding", "2 findings").
export function plural(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}

// What the engine said on its standard error, without the program's name
// it starts each line with ("zembra-tp: ").
export function withoutProgramName(err) {
  return err.replaceAll('zembra-tp: ', '').trim();
}
