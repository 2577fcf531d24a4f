// Counts with their nouns, as the engine writes them ("1 finding", "2 findings").
export function plural(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}
